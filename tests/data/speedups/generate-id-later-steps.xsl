<?xml version="1.0" encoding="UTF-8"?>
<!-- The steps after a taken one see their context nodes in the order of
     libxml2's walk: in reverse after preceding::, child by child after //.
     A predicate there that numbers nodes must see them so. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text"/>
  <xsl:template match="/">
    <xsl:for-each select="//b">
      <xsl:value-of select="count(preceding::a//a[generate-id() != ''])"/>
    </xsl:for-each>
    <xsl:value-of select="count(//a/a[generate-id() != ''])"/>
    <xsl:for-each select="//a">,<xsl:value-of select="generate-id()"/></xsl:for-each>
  </xsl:template>
</xsl:stylesheet>
