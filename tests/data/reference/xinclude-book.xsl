<?xml version="1.0"?>
<!-- The included tree as the transformation sees it: every node copied, the
     xml:base attributes that XInclude adds among them, and a reference in a
     nested part resolved against that part's own folder. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="xml" indent="no"/>
  <xsl:template match="/">
    <out>
      <xsl:copy-of select="/"/>
      <xsl:for-each select="//*[@src]">
        <src name="{@src}" count="{count(document(@src, .))}"/>
      </xsl:for-each>
      <nodes all="{count(//node())}" text="{string-length(//listing)}"/>
    </out>
  </xsl:template>
</xsl:stylesheet>
