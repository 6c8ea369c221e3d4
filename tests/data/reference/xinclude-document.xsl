<?xml version="1.0"?>
<!-- A document that document() loads has its includes processed too. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="xml" indent="yes"/>
  <xsl:template match="/">
    <toc>
      <xsl:for-each select="document(//book/@href, /)//title">
        <entry level="{count(ancestor::*)}"><xsl:value-of select="."/></entry>
      </xsl:for-each>
      <xsl:copy-of select="document(//book/@href, /)//listing"/>
    </toc>
  </xsl:template>
</xsl:stylesheet>
