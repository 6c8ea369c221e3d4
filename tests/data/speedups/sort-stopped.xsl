<?xml version="1.0" encoding="UTF-8"?>
<!-- A first sort key that fails for some nodes (the predicate's count(1)
     is evaluated only for an x) stops the transformation, but libxslt's
     sort goes on: the nodes whose key it has still tie, and it computes the
     second key, which fails for each y. Its reports must all come. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text"/>
  <xsl:template match="/list">
    <xsl:for-each select="*">
      <xsl:sort select="self::x[count(1)]"/>
      <xsl:sort select="self::y[count(1)]"/>
      <xsl:value-of select="name()"/>
    </xsl:for-each>
  </xsl:template>
</xsl:stylesheet>
