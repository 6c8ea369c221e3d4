<?xml version="1.0" encoding="UTF-8"?>
<!-- The numbers that libxslt makes itself, beside the ones from the index:
     attributes and text as the current node, nodes of a result tree
     fragment, count and from patterns that use variables, current(), key(),
     id() or an extension function, a predicate that fails on nodes that
     libxslt's walk never reaches, values, and the other levels. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:exsl="http://exslt.org/common" exclude-result-prefixes="exsl">
  <xsl:output method="xml" indent="yes"/>
  <xsl:key name="kind" match="figure" use="@kind"/>
  <xsl:variable name="frag">
    <chapter><figure/><figure/></chapter>
    <chapter><figure/><table/><figure/></chapter>
  </xsl:variable>

  <xsl:template match="/">
    <out>
      <attributes>
        <xsl:for-each select="//@*">
          <a><xsl:number level="any" count="figure"/>/<xsl:number level="any" count="@id"/>/<xsl:number level="any"/></a>
        </xsl:for-each>
      </attributes>
      <texts>
        <xsl:for-each select="//text()[normalize-space()]">
          <t><xsl:number level="any" count="text()" from="chapter"/>/<xsl:number level="any"/></t>
        </xsl:for-each>
      </texts>
      <fragment>
        <xsl:for-each select="exsl:node-set($frag)//*">
          <f><xsl:number level="any" count="figure" from="chapter"/>/<xsl:number level="any"/></f>
        </xsl:for-each>
      </fragment>
      <xsl:for-each select="//figure">
        <figure id="{@id}">
          <!-- one index for all figures would answer for the first kind -->
          <xsl:variable name="kind" select="@kind"/>
          <c><xsl:number level="any" count="figure[@kind=$kind]"/></c>
          <c><xsl:number level="any" count="figure[@kind=current()/@kind]"/></c>
          <c><xsl:number level="any" count="key('kind', 'photo')"/></c>
          <c><xsl:number level="any" count="figure" from="id('c2')"/></c>
          <c><xsl:number level="any" count="figure[exsl:object-type(.) = 'node-set']"/></c>
          <xsl:if test="../@id = 'c2'">
            <c><xsl:number level="any" count="figure | para[count(1) > 0]" from="chapter[@id='c2']"/></c>
          </xsl:if>
          <c><xsl:number value="position() * 3" format="i"/></c>
          <c><xsl:number level="multiple" count="chapter|figure"/></c>
          <c><xsl:number count="figure" format="a"/></c>
        </figure>
      </xsl:for-each>
    </out>
  </xsl:template>
</xsl:stylesheet>
