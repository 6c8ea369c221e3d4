<?xml version="1.0" encoding="UTF-8"?>
<!-- libxml2 swaps a union's branches by how much each visited and cuts
     (A|B)[last()] short in that order; an evaluation nested in another (a
     key() building its table) must not change how it does that. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text"/>
  <xsl:key name="k" match="a" use="1"/>
  <xsl:template match="/">
    <xsl:value-of select="count(key('k', 'x'))"/>
    <xsl:for-each select="//a">[<xsl:value-of select="name((//c | preceding::b)[last()])"/>]</xsl:for-each>
  </xsl:template>
</xsl:stylesheet>
