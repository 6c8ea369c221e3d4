<?xml version="1.0" encoding="UTF-8"?>
<!-- Unions and steps whose two sides both hold dozens of nodes, overlapping:
     each result is printed in full, in document order, so a node lost,
     kept twice or out of place shows. Namespace nodes are copies, equal
     when they share parent and prefix; a namespace node and its parent
     element are different nodes. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text"/>
  <xsl:template name="show">
    <xsl:param name="nodes"/>
    <xsl:value-of select="count($nodes)"/>:
    <xsl:for-each select="$nodes">
      <xsl:value-of select="concat(name(), @n, '=', normalize-space(self::text()), '@', name(..), ../@n, ' ')"/>
    </xsl:for-each>
    <xsl:text>&#10;</xsl:text>
  </xsl:template>
  <xsl:template match="/doc">
    <xsl:variable name="odd" select="list/i[@n mod 2 = 1] | list/i/b[@n &lt; 35]"/>
    <xsl:variable name="late" select="list/i[@n &gt; 3]/text() | list/i[@n &gt; 4]"/>
    <xsl:call-template name="show"><xsl:with-param name="nodes" select="list/*|list/text()"/></xsl:call-template>
    <xsl:call-template name="show"><xsl:with-param name="nodes" select="$odd | $late"/></xsl:call-template>
    <xsl:call-template name="show"><xsl:with-param name="nodes" select="$late | $odd | $late"/></xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="nodes" select="list/i/namespace::* | list/i[@n &gt; 2]/namespace::*[name() != 'p']"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="nodes" select="list/i/namespace::*[name() = 'p'] | list/i"/>
    </xsl:call-template>
    <xsl:call-template name="show"><xsl:with-param name="nodes" select="//s//leaf"/></xsl:call-template>
    <xsl:call-template name="show"><xsl:with-param name="nodes" select="//leaf/following-sibling::*"/></xsl:call-template>
    <xsl:call-template name="show"><xsl:with-param name="nodes" select="list/i/b/preceding::text()[normalize-space()]"/></xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="nodes" select="list/i/namespace::*/ancestor-or-self::node()[not(self::doc)]"/>
    </xsl:call-template>
  </xsl:template>
</xsl:stylesheet>
