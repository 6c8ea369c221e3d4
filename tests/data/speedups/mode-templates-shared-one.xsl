<?xml version="1.0" encoding="UTF-8"?>
<!-- Imported by mode-templates-shared.xsl, with mode-templates-shared-two.xsl:
     wildcard patterns with positions, whose remembered places libxslt may
     keep in the same slots as the other module's. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:template match="*[2]" mode="first">[one: second <xsl:value-of select="name()"/>]</xsl:template>
  <xsl:template match="*" mode="first" priority="-1">[one: <xsl:value-of select="name()"/>]</xsl:template>
  <xsl:template match="*" mode="plain">[one plain: <xsl:value-of select="name()"/>]</xsl:template>
</xsl:stylesheet>
