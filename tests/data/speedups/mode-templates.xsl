<?xml version="1.0" encoding="UTF-8"?>
<!-- Template rules of many modes whose patterns name no element (they share
     libxslt's lists of wildcard patterns): the rule chosen in each mode is
     libxslt's, by import precedence, priority and, among equals, the last;
     with xsl:apply-imports, built-in rules, modes nested in each other and
     recursing, key() patterns in a mode, and modes of the same local name in
     other namespaces (p and r name the same one). -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:p="urn:one" xmlns:q="urn:two" xmlns:r="urn:one">
  <xsl:import href="mode-templates-module.xsl"/>
  <xsl:output method="xml" indent="no"/>
  <xsl:key name="kind" match="item" use="@kind"/>

  <xsl:template match="/">
    <out>
      <a><xsl:apply-templates select="//item | //shelf/@* | //text()[normalize-space()]" mode="a"/></a>
      <b><xsl:apply-templates select="//item | //box" mode="b"/></b>
      <pm><xsl:apply-templates select="shop/node()" mode="p:m"/></pm>
      <qm><xsl:apply-templates select="shop/node()" mode="q:m"/></qm>
      <rm><xsl:apply-templates select="shop/shelf[1]/node()" mode="r:m"/></rm>
      <m><xsl:apply-templates select="shop/shelf[2]/node()" mode="m"/></m>
      <nested><xsl:apply-templates select="shop" mode="outer"/></nested>
      <keyed><xsl:apply-templates select="//item" mode="keyed"/></keyed>
      <builtin><xsl:apply-templates select="/" mode="nothing"/></builtin>
      <deep><xsl:apply-templates select="shop" mode="deep"/></deep>
      <mod><xsl:apply-templates select="shop/shelf[1]" mode="module-only"/></mod>
      <whole><xsl:apply-templates select="/" mode="whole"/></whole>
      <default><xsl:apply-templates select="shop/shelf[2]/item"/></default>
    </out>
  </xsl:template>

  <!-- mode a: priorities against the module's higher ones, and apply-imports -->
  <xsl:template match="*" mode="a" priority="-3">[* in a: <xsl:value-of select="name()"/> <xsl:apply-imports/>]</xsl:template>
  <xsl:template match="node()" mode="a" priority="-4">[node in a]</xsl:template>
  <xsl:template match="text()" mode="a" priority="-1">[text in a <xsl:apply-imports/>]</xsl:template>
  <xsl:template match="@id" mode="a">[@id <xsl:apply-imports/>]</xsl:template>
  <xsl:template match="@*" mode="a" priority="-1">[@* in a <xsl:apply-imports/>]</xsl:template>

  <!-- mode b: equal priorities, the last of them wins -->
  <xsl:template match="*" mode="b">[first * in b]</xsl:template>
  <xsl:template match="node()" mode="b" priority="-0.5">[node in b, as high as *]</xsl:template>
  <xsl:template match="*" mode="b">[last * in b: <xsl:value-of select="name()"/>]</xsl:template>
  <xsl:template match="item" mode="b" priority="-0.5">[item in b, as high as *]</xsl:template>
  <xsl:template match="box" mode="b" priority="-1">[box in b, lower]</xsl:template>

  <!-- modes of the same local name: urn:one (p and r), urn:two (q), none -->
  <xsl:template match="*" mode="p:m">[* in urn:one m: <xsl:value-of select="name()"/>]</xsl:template>
  <xsl:template match="processing-instruction()" mode="r:m">[pi in urn:one m]</xsl:template>
  <xsl:template match="*" mode="q:m">[* in urn:two m]</xsl:template>
  <xsl:template match="text()" mode="q:m"/>
  <xsl:template match="*" mode="m">[* in m]<xsl:apply-templates mode="m"/></xsl:template>
  <xsl:template match="comment()" mode="m">[comment in m]</xsl:template>

  <!-- nested modes: outer applies inner, inner applies outer again -->
  <xsl:template match="*" mode="outer">(outer <xsl:value-of select="name()"/>
    <xsl:apply-templates select="*" mode="inner"/> back in outer <xsl:apply-templates select="@*" mode="outer"/>)</xsl:template>
  <xsl:template match="@*" mode="outer">{outer @<xsl:value-of select="name()"/>}</xsl:template>
  <xsl:template match="*" mode="inner">(inner <xsl:value-of select="name()"/>
    <xsl:apply-templates select="*[1]" mode="outer"/>)</xsl:template>
  <xsl:template match="text()" mode="inner">never: inner selects elements</xsl:template>

  <!-- a key() pattern in a mode of its own -->
  <xsl:template match="key('kind', 'tool')" mode="keyed">[tool <xsl:value-of select="."/>]</xsl:template>
  <xsl:template match="node()" mode="keyed" priority="-1">[other <xsl:value-of select="."/>]</xsl:template>

  <!-- recursion through the built-in rule of a mode with only text rules -->
  <xsl:template match="text()" mode="deep"><xsl:value-of select="normalize-space()"/>|</xsl:template>

  <!-- every kind of node in one mode -->
  <xsl:template match="/" mode="whole">[root]<xsl:apply-templates mode="whole"/></xsl:template>
  <xsl:template match="*" mode="whole">[<xsl:value-of select="name()"/>]<xsl:apply-templates select="@*|node()" mode="whole"/></xsl:template>
  <xsl:template match="@*" mode="whole">[@<xsl:value-of select="name()"/>]</xsl:template>
  <xsl:template match="text()" mode="whole">[t]</xsl:template>
  <xsl:template match="comment()" mode="whole">[c]</xsl:template>
  <xsl:template match="processing-instruction()" mode="whole">[pi <xsl:value-of select="name()"/>]</xsl:template>

  <xsl:template match="item">[default item <xsl:apply-imports/>]</xsl:template>
</xsl:stylesheet>
