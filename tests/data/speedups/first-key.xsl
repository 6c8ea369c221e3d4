<?xml version="1.0" encoding="UTF-8"?>
<!-- key(...)[1] in every place an expression can stand, and the look-alikes
     that must stay as written. "grp" has two definitions, so its sets are
     not in document order: [1] takes the first of key()'s own order, while
     (key(...))[1] takes the first in document order. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:import href="first-key-module.xsl"/>
  <xsl:output method="xml" indent="yes"/>
  <xsl:key name="grp" match="row" use="@grp"/>
  <xsl:key name="grp" match="note" use="@grp"/>
  <xsl:key name="id" match="row" use="@id"/>
  <xsl:variable name="firsts" select="//row[generate-id() = generate-id(key('grp', @grp)[1])]"/>

  <xsl:template match="/list">
    <out>
      <firsts><xsl:for-each select="$firsts"><xsl:value-of select="@id"/>,</xsl:for-each></firsts>
      <xsl:for-each select="row">
        <row id="{@id}" first="{key('grp', @grp)[1]/@id}" braces="{{key('grp', @grp)[1]}}"
             quoted="{concat('}', key( 'grp' , @grp ) [ 1 ] /@id)}">
          <spaced><xsl:value-of select="key ( 'grp',@grp )  [ 1 ]"/></spaced>
          <second><xsl:value-of select="key('grp', @grp)[2]/@id"/></second>
          <with-a><xsl:value-of select="key('grp', @grp)[1][@a]/@id"/></with-a>
          <document-order><xsl:value-of select="(key('grp', 'b'))[1]"/></document-order>
          <nested><xsl:value-of select="key('id', key('grp', @next)[1]/@id)[1]/@id"/></nested>
          <node-set><xsl:value-of select="key('grp', /list/pick)[1]/@id"/></node-set>
          <literal><xsl:value-of select="concat('key(&quot;grp&quot;, @grp)[1]', &quot;key('grp', 'a')[1]&quot;)"/></literal>
          <test><xsl:if test="key('grp', 'zz')[1]">none</xsl:if><xsl:if test="key('grp', 'c')[1]">c</xsl:if></test>
          <xsl:element name="e-{key('grp', @grp)[1]/@id}"/>
          <count><xsl:value-of select="count(key('grp', @grp)[1]) + count(key('grp', 'zz')[1])"/></count>
        </row>
      </xsl:for-each>
      <xsl:apply-templates select="row" mode="match"/>
      <xsl:for-each select="row[1]"><xsl:call-template name="imported"/></xsl:for-each>
      <available><xsl:value-of select="function-available('quillon-key-first')"/>,<xsl:value-of select="function-available('key')"/></available>
      <own-text><xsl:value-of select="document('')//xsl:variable/@select"/></own-text>
    </out>
  </xsl:template>

  <xsl:template match="row[generate-id() = generate-id(key('grp', @grp)[1])]" mode="match">
    <group-first id="{@id}"/>
  </xsl:template>
  <xsl:template match="key('grp', 'a')[1]" mode="match">
    <pattern-key id="{@id}"/>
  </xsl:template>
  <xsl:template match="row" mode="match"/>
</xsl:stylesheet>
