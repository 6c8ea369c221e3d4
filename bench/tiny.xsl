<?xml version="1.0" encoding="UTF-8"?>
<!-- A page of a few lines: its run time is start-up and nothing else. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:template match="/page">
    <html>
      <head><title><xsl:value-of select="@title"/></title></head>
      <body>
        <h1><xsl:value-of select="@title"/></h1>
        <table>
          <xsl:for-each select="day">
            <tr class="day-{position()}"><td><xsl:value-of select="@name"/></td>
              <td><xsl:value-of select="concat(@open, '-', @close)"/></td></tr>
          </xsl:for-each>
        </table>
        <p><xsl:value-of select="note"/></p>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
