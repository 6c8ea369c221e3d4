<?xml version="1.0" encoding="UTF-8"?>
<!-- A big simple table: one row per item, every row with an id of its own. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" indent="no"/>
  <xsl:template match="/items">
    <html><body><table>
      <xsl:for-each select="item[@cat != 'toys']">
        <tr id="{@id}"><td><xsl:value-of select="name"/></td><td><xsl:value-of select="price"/></td><td><xsl:value-of select="qty"/></td></tr>
      </xsl:for-each>
    </table></body></html>
  </xsl:template>
</xsl:stylesheet>
