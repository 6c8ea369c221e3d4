<?xml version="1.0" encoding="UTF-8"?>
<!-- generate-id() for more nodes of one document than libxslt's table keeps
     chains short for: forty thousand elements of a result tree fragment get
     their ids; then every 2000th element's id is asked again (it must be the
     same), and nodes of the input, its attributes and a namespace node get
     ids after them. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:exsl="http://exslt.org/common" xmlns:p="urn:p" exclude-result-prefixes="exsl p">
  <xsl:output method="text"/>

  <xsl:template name="make">
    <xsl:param name="n"/>
    <xsl:choose>
      <xsl:when test="$n &lt;= 1"><e/></xsl:when>
      <xsl:otherwise>
        <xsl:call-template name="make">
          <xsl:with-param name="n" select="floor($n div 2)"/>
        </xsl:call-template>
        <xsl:call-template name="make">
          <xsl:with-param name="n" select="$n - floor($n div 2)"/>
        </xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="/">
    <xsl:variable name="tree">
      <xsl:call-template name="make">
        <xsl:with-param name="n" select="40000"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:variable name="nodes" select="exsl:node-set($tree)/e"/>
    <xsl:for-each select="$nodes">
      <xsl:variable name="id" select="generate-id()"/>
      <xsl:if test="position() mod 2000 = 1">
        <xsl:value-of select="concat(position(), ' ', $id, '&#10;')"/>
      </xsl:if>
    </xsl:for-each>
    <xsl:text>again&#10;</xsl:text>
    <xsl:for-each select="$nodes[position() mod 2000 = 1]">
      <xsl:sort select="position()" data-type="number" order="descending"/>
      <xsl:value-of select="concat(generate-id(), ' ', generate-id(.) = generate-id($nodes[1]), '&#10;')"/>
    </xsl:for-each>
    <xsl:text>input&#10;</xsl:text>
    <xsl:for-each select="//node() | //@* | /doc/namespace::p | $nodes[last()]">
      <xsl:value-of select="concat(name(), ' ', generate-id(), '&#10;')"/>
    </xsl:for-each>
    <xsl:value-of select="concat('count ', count($nodes), ' distinct first and last ',
                                 generate-id($nodes[1]) != generate-id($nodes[last()]), '&#10;')"/>
  </xsl:template>
</xsl:stylesheet>
