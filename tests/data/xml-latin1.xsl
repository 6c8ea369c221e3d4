<?xml version="1.0" encoding="UTF-8"?>
<!-- XML output, indented, re-encoded to ISO-8859-1 (characters outside it
     become character references). -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="xml" indent="yes" encoding="ISO-8859-1"/>
  <xsl:template match="/catalog">
    <prices>
      <xsl:for-each select="item">
        <price code="{@code}" currency="{@currency}"><xsl:value-of select="."/></price>
      </xsl:for-each>
    </prices>
  </xsl:template>
</xsl:stylesheet>
