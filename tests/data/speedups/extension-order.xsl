<?xml version="1.0" encoding="UTF-8"?>
<!-- A predicate that calls an extension function is evaluated in the
     library's order: the function's messages come in that order on
     standard error, and its generate-id() calls number the nodes so. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:func="http://exslt.org/functions" xmlns:my="urn:my"
    extension-element-prefixes="func" exclude-result-prefixes="my">
  <xsl:output method="text"/>
  <func:function name="my:t">
    <xsl:param name="n"/>
    <xsl:message>t:<xsl:value-of select="$n/@id"/></xsl:message>
    <func:result select="generate-id($n) = ''"/>
  </func:function>
  <xsl:template match="/">
    <xsl:for-each select="//b">
      <xsl:value-of select="count(preceding::a[not(my:t(.))])"/>
    </xsl:for-each>
    <xsl:value-of select="count(//a[not(my:t(.))])"/>
    <xsl:for-each select="//a">,<xsl:value-of select="generate-id()"/></xsl:for-each>
  </xsl:template>
</xsl:stylesheet>
