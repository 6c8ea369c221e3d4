<?xml version="1.0" encoding="UTF-8"?>
<!-- Imported by mode-templates.xsl: rules of lower import precedence in the
     same modes, whatever their priority, for xsl:apply-imports to reach. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:p="urn:one" xmlns:q="urn:two">
  <xsl:template match="*" mode="a" priority="10">[module * in a: <xsl:value-of select="name()"/>]</xsl:template>
  <xsl:template match="text()" mode="a" priority="10">[module text in a]</xsl:template>
  <xsl:template match="@*" mode="a">[module @<xsl:value-of select="name()"/>]</xsl:template>
  <xsl:template match="node()" mode="p:m">[module node in p:m: <xsl:value-of select="name()"/>]</xsl:template>
  <xsl:template match="comment()" mode="q:m">[module comment in q:m]</xsl:template>
  <!-- a mode that only the module has -->
  <xsl:template match="*" mode="module-only">[module-only <xsl:value-of select="name()"/>]<xsl:apply-templates mode="module-only"/></xsl:template>
  <xsl:template match="node()|@*">[module default <xsl:value-of select="name()"/>]</xsl:template>
</xsl:stylesheet>
