<?xml version="1.0" encoding="UTF-8"?>
<!-- IDs everywhere a document can hold them: DTD-declared and xml:id in the
     input, id attributes (some repeated) and a elements' names in the HTML
     result, and xml:id in a result tree fragment read back with id(). -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:exsl="http://exslt.org/common" exclude-result-prefixes="exsl">
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:variable name="frag"><r xml:id="f1">in fragment</r><r xml:id="f2">again</r></xsl:variable>
  <xsl:template match="/doc">
    <html><body>
      <p id="found"><xsl:for-each select="id(use/@ref)"><xsl:value-of select="."/>,</xsl:for-each></p>
      <p id="found"><xsl:value-of select="id('x2')"/></p>
      <xsl:for-each select="part">
        <a name="{@code}" id="{@code}"><xsl:value-of select="."/></a>
        <xsl:element name="span"><xsl:attribute name="id">s-<xsl:value-of select="@code"/></xsl:attribute></xsl:element>
      </xsl:for-each>
      <p><xsl:for-each select="exsl:node-set($frag)"><xsl:value-of select="id('f1')"/></xsl:for-each></p>
      <p><xsl:value-of select="count(document('')//xsl:template)"/></p>
    </body></html>
  </xsl:template>
</xsl:stylesheet>
