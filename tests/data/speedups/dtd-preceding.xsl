<?xml version="1.0" encoding="UTF-8"?>
<!-- In a document read by document() libxslt keeps the internal DTD, and
     libxml2's preceding walk climbs into it and into the entity's nodes. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text"/>
  <xsl:template match="/">
    <xsl:for-each select="document('dtd-preceding-other.xml')//z">
      <xsl:value-of select="count(preceding::b)"/>
      <xsl:text> </xsl:text>
      <xsl:value-of select="count(preceding::x//b)"/>
    </xsl:for-each>
  </xsl:template>
</xsl:stylesheet>
