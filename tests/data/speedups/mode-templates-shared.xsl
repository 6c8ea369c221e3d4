<?xml version="1.0" encoding="UTF-8"?>
<!-- Two imported modules whose wildcard patterns have position predicates:
     the modes with such patterns keep libxslt's own lists (its patterns
     share the slots where they remember positions), the others get their
     own; both give libxslt's rules. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:import href="mode-templates-shared-one.xsl"/>
  <xsl:import href="mode-templates-shared-two.xsl"/>
  <xsl:template match="/">
    <out>
      <xsl:for-each select="list/group">
        <group>
          <xsl:apply-templates select="*" mode="first"/>
          <xsl:apply-templates select="node()" mode="second"/>
          <xsl:apply-templates select="*" mode="plain"/>
          <xsl:apply-templates select="*" mode="own"/>
        </group>
      </xsl:for-each>
    </out>
  </xsl:template>
  <xsl:template match="*" mode="own">[own: <xsl:value-of select="name()"/>]</xsl:template>
  <xsl:template match="text()" mode="own"/>
</xsl:stylesheet>
