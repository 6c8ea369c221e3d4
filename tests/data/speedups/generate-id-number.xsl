<?xml version="1.0" encoding="UTF-8"?>
<!-- xsl:number level="any" tests its count pattern backwards from the
     node; a pattern that calls generate-id() numbers the nodes in that
     order. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text"/>
  <xsl:template match="/">
    <xsl:for-each select="//b"><xsl:number level="any" count="a[generate-id() != '']"/></xsl:for-each>
    <xsl:for-each select="//a">,<xsl:value-of select="generate-id()"/></xsl:for-each>
  </xsl:template>
</xsl:stylesheet>
