<?xml version="1.0" encoding="UTF-8"?>
<!-- libxml2 cannot order nodes of two documents (or of a result tree
     fragment and a document): a union's order then follows the order its
     branches handed the nodes over in, so a rewritten step must hand them
     over as the library's walk does. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:exsl="http://exslt.org/common" exclude-result-prefixes="exsl">
  <xsl:output method="text"/>
  <xsl:variable name="other" select="document('union-documents-other.xml')"/>
  <xsl:variable name="rtf"><q><x>f1</x><x>f2</x><p/></q></xsl:variable>
  <xsl:template name="show">
    <xsl:param name="nodes"/>
    <xsl:for-each select="$nodes"><xsl:value-of select="concat(., ',')"/></xsl:for-each>
    <xsl:text>&#10;</xsl:text>
  </xsl:template>
  <xsl:template match="/">
    <xsl:call-template name="show">
      <xsl:with-param name="nodes" select="$other//z | //x[@y]"/>
    </xsl:call-template>
    <xsl:for-each select="r/p">
      <xsl:call-template name="show">
        <xsl:with-param name="nodes" select="$other//z | preceding::x"/>
      </xsl:call-template>
    </xsl:for-each>
    <xsl:for-each select="exsl:node-set($rtf)/q/p">
      <xsl:call-template name="show">
        <xsl:with-param name="nodes" select="$other//z | preceding::x"/>
      </xsl:call-template>
    </xsl:for-each>
    <xsl:for-each select="$other//z | //x[@y]">
      <xsl:sort select="'same'"/>
      <xsl:value-of select="concat(., ';')"/>
    </xsl:for-each>
  </xsl:template>
</xsl:stylesheet>
