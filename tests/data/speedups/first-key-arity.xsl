<?xml version="1.0" encoding="UTF-8"?>
<!-- key() with three arguments, beside calls that the key(...)[1] rewrite
     changes: libxslt's key() refuses it, with its own words. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text"/>
  <xsl:key name="k" match="item" use="@g"/>
  <xsl:template match="/list">
    <xsl:value-of select="key('k', 'a')[1]/@n"/>
    <xsl:value-of select="count(key('k', 'a', 'quillon-first'))"/>
  </xsl:template>
</xsl:stylesheet>
