<?xml version="1.0" encoding="UTF-8"?>
<!-- Every record twice: sorted on a text key, then on a number key (records
     whose price is not a number come first, as NaN sorts). -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" indent="no"/>
  <xsl:template match="/records">
    <html><body>
      <ol class="by-name">
        <xsl:for-each select="r">
          <xsl:sort select="name"/>
          <li><xsl:value-of select="@id"/></li>
        </xsl:for-each>
      </ol>
      <ol class="by-price">
        <xsl:for-each select="r">
          <xsl:sort select="price" data-type="number" order="descending"/>
          <li><xsl:value-of select="@id"/></li>
        </xsl:for-each>
      </ol>
    </body></html>
  </xsl:template>
</xsl:stylesheet>
