<?xml version="1.0" encoding="UTF-8"?>
<!-- A secondary sort key that builds a key table, whose use calls
     generate-id(): libxslt computes the secondary key, for the whole list,
     when its Shell sort first meets two nodes that tie on the first key, in
     the order the list has then. Here the list starts with the other
     document's items and the first exchange puts one of this document's
     first, so this document's table, and the first ids, come first. The
     ids that generate-id() gives afterwards show in which order the tables
     were built. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text"/>
  <xsl:key name="k" match="item" use="generate-id()"/>
  <xsl:variable name="items" select="document('sort-documents-other.xml')//item | //item"/>
  <xsl:template match="/">
    <xsl:for-each select="$items">
      <xsl:sort select="@g"/>
      <xsl:sort select="count(key('k', 'zz'))"/>
      <xsl:value-of select="concat(@n, ' ')"/>
    </xsl:for-each>
    <xsl:text>&#10;</xsl:text>
    <xsl:for-each select="$items">
      <xsl:value-of select="concat(@n, '=', generate-id(), ',')"/>
    </xsl:for-each>
    <xsl:text>&#10;</xsl:text>
  </xsl:template>
</xsl:stylesheet>
