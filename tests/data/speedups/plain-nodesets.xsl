<?xml version="1.0" encoding="UTF-8"?>
<!-- Node sets copied (a variable's value, each time it is read), emptied and
     freed, first while no namespace node has been put in a set, then with
     namespace nodes in them, then again without: each line shows a set's
     nodes. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:p="urn:p" exclude-result-prefixes="p">
  <xsl:output method="text"/>

  <xsl:template name="show">
    <xsl:param name="label"/>
    <xsl:param name="nodes"/>
    <xsl:value-of select="concat($label, ' ', count($nodes), ':')"/>
    <xsl:for-each select="$nodes">
      <xsl:value-of select="concat(' ', name(), @n, '=', string(self::node()[not(self::*)]))"/>
    </xsl:for-each>
    <xsl:text>&#10;</xsl:text>
  </xsl:template>

  <xsl:template name="plain">
    <xsl:for-each select="//item">
      <xsl:variable name="before" select="preceding::item | ancestor::*"/>
      <xsl:call-template name="show">
        <xsl:with-param name="label" select="concat('item ', @n)"/>
        <xsl:with-param name="nodes" select="$before[self::item] | $before[1]"/>
      </xsl:call-template>
    </xsl:for-each>
  </xsl:template>

  <xsl:template match="/">
    <xsl:call-template name="plain"/>
    <xsl:for-each select="//*">
      <xsl:variable name="ns" select="namespace::*"/>
      <xsl:call-template name="show">
        <xsl:with-param name="label" select="concat(name(), ' namespaces')"/>
        <xsl:with-param name="nodes" select="$ns[name() != 'xml'] | $ns[1] | self::p:*"/>
      </xsl:call-template>
    </xsl:for-each>
    <xsl:call-template name="show">
      <xsl:with-param name="label">all namespace nodes</xsl:with-param>
      <xsl:with-param name="nodes" select="//namespace::*[name() != 'xml']"/>
    </xsl:call-template>
    <xsl:call-template name="plain"/>
  </xsl:template>
</xsl:stylesheet>
