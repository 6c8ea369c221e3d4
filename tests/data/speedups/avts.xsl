<?xml version="1.0" encoding="UTF-8"?>
<!-- Element and attribute names from attribute value templates, evaluated
     for every node: the same expression text in two instructions whose
     prefix p names different namespaces, an expression on an attribute and a
     template that calls itself. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="xml" indent="yes"/>
  <xsl:template match="r">
    <xsl:element name="{translate(@k, 'ot', 'OT')}" xmlns:p="urn:a">
      <xsl:attribute name="n{count(p:x)}">a</xsl:attribute>
      <xsl:element name="e{count(p:x)}" xmlns:p="urn:b">
        <xsl:attribute name="n{count(p:x)}">b</xsl:attribute>
      </xsl:element>
      <xsl:call-template name="nest"><xsl:with-param name="n" select="3"/></xsl:call-template>
    </xsl:element>
  </xsl:template>
  <xsl:template name="nest">
    <xsl:param name="n"/>
    <xsl:if test="$n > 0">
      <xsl:element name="{concat('level', $n)}">
        <xsl:call-template name="nest"><xsl:with-param name="n" select="$n - 1"/></xsl:call-template>
      </xsl:element>
    </xsl:if>
  </xsl:template>
</xsl:stylesheet>
