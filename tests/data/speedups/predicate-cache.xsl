<?xml version="1.0" encoding="UTF-8"?>
<!-- Predicates on the preceding and descendant axes, from every element:
     those whose answer for a node depends on nothing else, tested once per
     element and then remembered, and those that must be tested again for
     every context node: a variable, current(), the position, a prefix. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:p="urn:p" exclude-result-prefixes="p">
  <xsl:output method="text"/>

  <xsl:template name="show">
    <xsl:param name="label"/>
    <xsl:param name="nodes"/>
    <xsl:value-of select="concat(' ', $label, '=')"/>
    <xsl:for-each select="$nodes">
      <xsl:value-of select="concat(name(), @n, ',')"/>
    </xsl:for-each>
  </xsl:template>

  <xsl:template match="/">
    <xsl:for-each select="//*">
      <xsl:variable name="limit" select="position()"/>
      <xsl:value-of select="concat(name(), @n, ':')"/>
      <xsl:call-template name="show">
        <xsl:with-param name="label">not(@a)</xsl:with-param>
        <xsl:with-param name="nodes" select="preceding::x[not(@a)]"/>
      </xsl:call-template>
      <xsl:call-template name="show">
        <xsl:with-param name="label">@a[@n&gt;3]</xsl:with-param>
        <xsl:with-param name="nodes" select="preceding::x[@a][@n &gt; 3]"/>
      </xsl:call-template>
      <xsl:call-template name="show">
        <xsl:with-param name="label">lang</xsl:with-param>
        <xsl:with-param name="nodes" select="preceding::x[lang('en')] | descendant::x[lang('en')]"/>
      </xsl:call-template>
      <xsl:call-template name="show">
        <xsl:with-param name="label">string</xsl:with-param>
        <xsl:with-param name="nodes" select="descendant-or-self::x[string(.)]"/>
      </xsl:call-template>
      <xsl:call-template name="show">
        <xsl:with-param name="label">nested</xsl:with-param>
        <xsl:with-param name="nodes" select="preceding::x[count(preceding::x[not(@a)]) &gt; 1]"/>
      </xsl:call-template>
      <xsl:call-template name="show">
        <xsl:with-param name="label">$limit</xsl:with-param>
        <xsl:with-param name="nodes" select="preceding::x[@n &gt; $limit]"/>
      </xsl:call-template>
      <xsl:call-template name="show">
        <xsl:with-param name="label">current()</xsl:with-param>
        <xsl:with-param name="nodes" select="preceding::x[@n &lt; current()/@n - 3]"/>
      </xsl:call-template>
      <xsl:call-template name="show">
        <xsl:with-param name="label">position()</xsl:with-param>
        <xsl:with-param name="nodes" select="preceding::x[position() = 2 or @a = 'one']"/>
      </xsl:call-template>
      <xsl:call-template name="show">
        <xsl:with-param name="label">[@a][1]</xsl:with-param>
        <xsl:with-param name="nodes" select="preceding::x[@a][1] | descendant::x[@a][last()]"/>
      </xsl:call-template>
      <xsl:call-template name="show">
        <xsl:with-param name="label">[$limit mod 2 = 0]</xsl:with-param>
        <xsl:with-param name="nodes" select="descendant::x[$limit mod 2 = 0]"/>
      </xsl:call-template>
      <xsl:call-template name="show">
        <xsl:with-param name="label">@p:a</xsl:with-param>
        <xsl:with-param name="nodes" select="preceding::x[@p:a] | preceding::p:x[@a]"/>
      </xsl:call-template>
      <xsl:value-of select="concat(' count=', count(preceding::x[not(@a)]) - count(preceding::y//x[@a]),
                                   '&#10;')"/>
    </xsl:for-each>
  </xsl:template>
</xsl:stylesheet>
