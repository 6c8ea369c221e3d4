<?xml version="1.0" encoding="UTF-8"?>
<!-- EXSLT functions and a local document() read, rendered as HTML. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:exsl="http://exslt.org/common" xmlns:math="http://exslt.org/math"
                xmlns:str="http://exslt.org/strings" xmlns:set="http://exslt.org/sets"
                exclude-result-prefixes="exsl math str set">
  <xsl:output method="html"/>
  <xsl:variable name="names" select="document('lookup.xml')/names/name"/>
  <xsl:template match="/catalog">
    <xsl:variable name="rows">
      <xsl:for-each select="item">
        <row code="{@code}" price="{@price}" currency="{@currency}"/>
      </xsl:for-each>
    </xsl:variable>
    <html>
      <body>
        <ul>
          <xsl:for-each select="exsl:node-set($rows)/row">
            <li><xsl:value-of select="$names[@code = current()/@code]"/>: <xsl:value-of select="@price"/></li>
          </xsl:for-each>
        </ul>
        <p>Dearest: <xsl:value-of select="math:max(item/@price)"/></p>
        <p>Currencies: <xsl:value-of select="count(set:distinct(item/@currency))"/></p>
        <p><xsl:for-each select="str:tokenize('a,b;c', ',;')"><i><xsl:value-of select="."/></i></xsl:for-each></p>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
