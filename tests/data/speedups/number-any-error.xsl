<?xml version="1.0" encoding="UTF-8"?>
<!-- A count pattern whose predicate fails on a node that libxslt's walk
     reaches: the run stops with libxslt's own report, at the same number. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="xml" indent="yes"/>
  <xsl:template match="/">
    <out>
      <xsl:for-each select="//figure">
        <n><xsl:number level="any" count="figure | para[count(1) > 0]"/></n>
      </xsl:for-each>
    </out>
  </xsl:template>
</xsl:stylesheet>
