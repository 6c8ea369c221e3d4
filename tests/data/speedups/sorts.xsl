<?xml version="1.0" encoding="UTF-8"?>
<!-- Sorts with one and several keys, text and numbers (NaN, negative zero,
     values that are not numbers), both directions, ties that fall to the
     list's order, secondary keys that see the order of evaluation
     (position(), generate-id()), a secondary key through key(...)[1],
     attribute value templates, a language. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text"/>
  <xsl:param name="dir" select="'descending'"/>
  <xsl:key name="byk" match="e" use="@k"/>
  <xsl:template name="show">
    <xsl:for-each select="."><xsl:value-of select="."/><xsl:text> </xsl:text></xsl:for-each>
  </xsl:template>
  <xsl:template match="/list">
    text: <xsl:for-each select="e"><xsl:sort select="@k"/><xsl:value-of select="."/>,</xsl:for-each>
    text down: <xsl:for-each select="e"><xsl:sort select="@k" order="descending"/><xsl:value-of select="."/>,</xsl:for-each>
    number: <xsl:for-each select="e"><xsl:sort select="@n" data-type="number"/><xsl:value-of select="."/>,</xsl:for-each>
    number down: <xsl:for-each select="e"><xsl:sort select="@n" data-type="number" order="descending"/><xsl:value-of select="."/>,</xsl:for-each>
    two keys: <xsl:for-each select="e"><xsl:sort select="@k"/><xsl:sort select="@n" data-type="number" order="descending"/><xsl:value-of select="."/>,</xsl:for-each>
    three keys: <xsl:for-each select="e"><xsl:sort select="@m"/><xsl:sort select="@k" order="descending"/><xsl:sort select="string-length(.)" data-type="number"/><xsl:value-of select="."/>,</xsl:for-each>
    no ties: <xsl:for-each select="e"><xsl:sort select="."/><xsl:sort select="position()"/><xsl:value-of select="."/>,</xsl:for-each>
    position second: <xsl:for-each select="e"><xsl:sort select="@m"/><xsl:sort select="position()" data-type="number" order="descending"/><xsl:value-of select="."/>,</xsl:for-each>
    last second: <xsl:for-each select="e"><xsl:sort select="@m"/><xsl:sort select="last() - position()" data-type="number"/><xsl:value-of select="."/>,</xsl:for-each>
    position first: <xsl:for-each select="e"><xsl:sort select="position() mod 3" data-type="number"/><xsl:value-of select="."/>,</xsl:for-each>
    id second: <xsl:for-each select="e"><xsl:sort select="@m"/><xsl:sort select="string-length(generate-id())" data-type="number"/><xsl:value-of select="."/>,</xsl:for-each>
    first key second: <xsl:for-each select="e"><xsl:sort select="@m"/><xsl:sort select="key('byk', @k)[1]" data-type="number" order="descending"/><xsl:value-of select="."/>,</xsl:for-each>
    avt: <xsl:for-each select="e"><xsl:sort select="@k" order="{$dir}"/><xsl:sort select="@n" data-type="{'number'}"/><xsl:value-of select="."/>,</xsl:for-each>
    lang: <xsl:for-each select="e"><xsl:sort select="@k" lang="en"/><xsl:value-of select="."/>,</xsl:for-each>
    templates: <xsl:apply-templates select="e"><xsl:sort select="@m" order="descending"/><xsl:sort select="@k"/></xsl:apply-templates>
    nothing to sort: <xsl:for-each select="e[1]"><xsl:sort select="@k"/><xsl:value-of select="."/>,</xsl:for-each>
  </xsl:template>
  <xsl:template match="e"><xsl:value-of select="."/>;</xsl:template>
</xsl:stylesheet>
