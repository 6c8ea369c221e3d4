<?xml version="1.0" encoding="UTF-8"?>
<!-- libxml2 answers (A|B)[last()] by cutting short the walk of one side of
     the union, and after an evaluation in which the side it walked first
     cost more, it walks the other side first; which node comes out depends
     on that order. An evaluation inside another one (key() building its
     table here) must not stop the swapping. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text"/>
  <xsl:key name="k" match="a" use="1"/>
  <xsl:template match="/">
    <xsl:value-of select="count(key('k', 'x'))"/>
    <xsl:for-each select="//a">
      <xsl:value-of select="concat('[', name((//c | preceding::b)[last()]), ']')"/>
    </xsl:for-each>
    <xsl:text>&#10;</xsl:text>
  </xsl:template>
</xsl:stylesheet>
