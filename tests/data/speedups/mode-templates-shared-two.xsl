<?xml version="1.0" encoding="UTF-8"?>
<!-- Imported by mode-templates-shared.xsl (see mode-templates-shared-one.xsl). -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:template match="node()[1]" mode="second">[two: first <xsl:value-of select="name()"/>]</xsl:template>
  <xsl:template match="node()" mode="second" priority="-1">[two: <xsl:value-of select="name()"/>]</xsl:template>
  <xsl:template match="*[last()]" mode="plain" priority="-2">[two plain: last <xsl:value-of select="name()"/>]</xsl:template>
</xsl:stylesheet>
