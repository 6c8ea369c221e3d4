<?xml version="1.0" encoding="UTF-8"?>
<!-- A call of the name that the key(...)[1] rewrite once used is a call of
     a function that does not exist, also where the stylesheet has calls
     that the rewrite changes: the transformation fails, as in libxslt. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text"/>
  <xsl:key name="k" match="item" use="@g"/>
  <xsl:template match="/list">
    <xsl:value-of select="key('k', 'a')[1]/@n"/>
    <xsl:value-of select="count(quillon-key-first('k', 'a'))"/>
  </xsl:template>
</xsl:stylesheet>
