<?xml version="1.0" encoding="UTF-8"?>
<!-- generate-id() numbers nodes in the order it first meets them, so a
     predicate that calls it must be tested in the library's order: in
     reverse on the preceding axis, child by child under //. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text"/>
  <xsl:template match="/">
    <xsl:for-each select="//b">
      <xsl:value-of select="count(preceding::a[generate-id() != ''])"/>
    </xsl:for-each>
    <xsl:value-of select="count(//a[generate-id() != ''])"/>
    <xsl:for-each select="/r//a">,<xsl:value-of select="generate-id()"/></xsl:for-each>
  </xsl:template>
</xsl:stylesheet>
