<?xml version="1.0" encoding="UTF-8"?>
<!-- xsl:number level="any" on every element, row by row: from patterns that
     match ancestors, preceding nodes, the node itself and the root; count
     patterns with predicates (positional too), unions, node tests and none
     at all (the current node's expanded-name, in and out of a namespace);
     formats (AVT too), grouping, counts of zero, a number made inside a
     variable, and the nodes of a document from document(). -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:n="urn:numbers" exclude-result-prefixes="n">
  <xsl:output method="xml" indent="yes"/>
  <xsl:param name="roman" select="'i'"/>

  <xsl:template match="/">
    <out>
      <xsl:for-each select="//*">
        <xsl:call-template name="rows"/>
      </xsl:for-each>
      <other>
        <xsl:for-each select="document('number-any-other.xml')//*">
          <xsl:call-template name="rows"/>
        </xsl:for-each>
      </other>
    </out>
  </xsl:template>

  <xsl:template name="rows">
    <xsl:variable name="kept"><xsl:number level="any" count="figure" format="(1)"/></xsl:variable>
    <n at="{name()}{@id}">
      <c><xsl:number level="any" from="chapter" count="figure"/></c>
      <c><xsl:number level="any" from="pagebreak" count="figure|table"/></c>
      <c><xsl:number level="any" from="figure[@restart]" count="figure"/></c>
      <c><xsl:number level="any" from="/" count="/|chapter"/></c>
      <c><xsl:number level="any" from="section" count="*"/></c>
      <c><xsl:number level="any" count="figure[@kind='photo']"/></c>
      <c><xsl:number level="any" count="figure[1]"/></c>
      <c><xsl:number level="any" count="*[2]"/></c>
      <c><xsl:number level="any" count="figure[last()]"/></c>
      <c><xsl:number level="any" count="figure[position() mod 2 = 0]" from="chapter"/></c>
      <c><xsl:number level="any" count="chapter/figure[not(following-sibling::figure)]"/></c>
      <c><xsl:number level="any" count="text()"/></c>
      <c><xsl:number level="any" count="node()"/></c>
      <c><xsl:number level="any" count="comment()|processing-instruction()"/></c>
      <c><xsl:number level="any" count="processing-instruction('mark')"/></c>
      <c><xsl:number level="any" count="n:item"/></c>
      <c><xsl:number level="any" count="*[local-name()='item']"/></c>
      <c><xsl:number level="any" count="child::figure" from="chapter/section|book/chapter[2]"/></c>
      <c><xsl:number level="any"/></c>
      <c><xsl:number level="any" from="chapter"/></c>
      <c><xsl:number level="any" count="nothing"/></c>
      <c><xsl:number level="any" count="nothing" format="a"/></c>
      <c><xsl:number level="any" count="nothing" format="i"/></c>
      <c><xsl:number level="any" count="*" format="a"/></c>
      <c><xsl:number level="any" count="*" format="A"/></c>
      <c><xsl:number level="any" count="*" format="{$roman}"/></c>
      <c><xsl:number level="any" count="*" format="I"/></c>
      <c><xsl:number level="any" count="*" format="01"/></c>
      <c><xsl:number level="any" count="node()" format="[001]."/></c>
      <c><xsl:number level="any" count="node()" grouping-separator="," grouping-size="1"/></c>
      <c><xsl:number level="any" count="*" format="a" lang="en" letter-value="alphabetic"/></c>
      <c><xsl:copy-of select="$kept"/></c>
    </n>
  </xsl:template>
</xsl:stylesheet>
