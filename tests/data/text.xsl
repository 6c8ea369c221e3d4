<?xml version="1.0" encoding="UTF-8"?>
<!-- Text output: nothing is escaped and no declaration is written. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text" encoding="UTF-8"/>
  <xsl:template match="/catalog">
    <xsl:for-each select="item">
      <xsl:value-of select="concat(@code, '&#9;', @price, ' ', @currency, '&#9;', ., '&#10;')"/>
    </xsl:for-each>
  </xsl:template>
</xsl:stylesheet>
