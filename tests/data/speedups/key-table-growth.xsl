<?xml version="1.0" encoding="UTF-8"?>
<!-- A key over more values than libxml2's hash table keeps short chains
     for: seventy thousand elements of a result tree fragment, each with a
     value of its own but every thousandth, whose value two elements share.
     Each line shows what key() finds for a value. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:exsl="http://exslt.org/common" exclude-result-prefixes="exsl">
  <xsl:output method="text"/>
  <xsl:key name="v" match="e" use="@v"/>

  <xsl:template name="make">
    <xsl:param name="from"/>
    <xsl:param name="n"/>
    <xsl:choose>
      <xsl:when test="$n = 1">
        <e v="{$from}" n="1"/>
        <xsl:if test="$from mod 1000 = 0"><e v="{$from}" n="2"/></xsl:if>
      </xsl:when>
      <xsl:otherwise>
        <xsl:variable name="half" select="floor($n div 2)"/>
        <xsl:call-template name="make">
          <xsl:with-param name="from" select="$from"/>
          <xsl:with-param name="n" select="$half"/>
        </xsl:call-template>
        <xsl:call-template name="make">
          <xsl:with-param name="from" select="$from + $half"/>
          <xsl:with-param name="n" select="$n - $half"/>
        </xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="/">
    <xsl:variable name="tree">
      <xsl:call-template name="make">
        <xsl:with-param name="from" select="1"/>
        <xsl:with-param name="n" select="70000"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:for-each select="exsl:node-set($tree)">
      <xsl:for-each select="e[@v mod 4999 = 1] | e[@v = 69000]">
        <xsl:value-of select="concat(@v, ': ', count(key('v', @v)), ' ', key('v', @v)[last()]/@n,
                                     ' ', count(key('v', @v + 1)), '&#10;')"/>
      </xsl:for-each>
      <xsl:value-of select="concat('absent: ', count(key('v', 0)), ' ', count(key('v', 70001)),
                                   ' all: ', count(e), '&#10;')"/>
    </xsl:for-each>
  </xsl:template>
</xsl:stylesheet>
