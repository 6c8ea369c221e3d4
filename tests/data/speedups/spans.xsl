<?xml version="1.0" encoding="UTF-8"?>
<!-- One step from many context nodes, asked again and again: the descendant
     axis from each e (some inside another e), with and without the context
     node itself, more times than an expression could keep for each of
     them; from elements of two documents in one step; and the preceding
     axis from inside a chain of twenty nested elements of its name, whose
     ancestors of that name are not on the axis. Each line shows the
     expression's nodes (@n) in document order. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text"/>

  <xsl:template name="show">
    <xsl:param name="label"/>
    <xsl:param name="nodes"/>
    <xsl:value-of select="concat($label, ' ', count($nodes), ':')"/>
    <xsl:for-each select="$nodes">
      <xsl:value-of select="concat(' ', @n)"/>
    </xsl:for-each>
    <xsl:text>&#10;</xsl:text>
  </xsl:template>

  <xsl:template name="descendants">
    <xsl:call-template name="show">
      <xsl:with-param name="label">//e/descendant::x</xsl:with-param>
      <xsl:with-param name="nodes" select="//e/descendant::x"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">//e/descendant::e</xsl:with-param>
      <xsl:with-param name="nodes" select="//e/descendant::e"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">//e/descendant-or-self::e</xsl:with-param>
      <xsl:with-param name="nodes" select="//e/descendant-or-self::e"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">//e/descendant::x[1]</xsl:with-param>
      <xsl:with-param name="nodes" select="//e/descendant::x[1]"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">//*/descendant::x</xsl:with-param>
      <xsl:with-param name="nodes" select="//*/descendant::x"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">//*/descendant::y</xsl:with-param>
      <xsl:with-param name="nodes" select="//*/descendant::y"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">//*/descendant-or-self::x</xsl:with-param>
      <xsl:with-param name="nodes" select="//*/descendant-or-self::x"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">(document()//y | //e[@n &lt; 4])//x</xsl:with-param>
      <xsl:with-param name="nodes"
          select="(document('descendant-other.xml')//y | //e[@n &lt; 4])//x"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">(//e[@n &lt; 4] | document()//y)//x</xsl:with-param>
      <xsl:with-param name="nodes"
          select="(//e[@n &lt; 4] | document('descendant-other.xml')//y)//x"/>
    </xsl:call-template>
  </xsl:template>

  <xsl:template match="/">
    <xsl:call-template name="descendants"/>
    <xsl:text>again&#10;</xsl:text>
    <xsl:call-template name="descendants"/>
    <xsl:for-each select="//s[not(@n = 'after')] | //s/x">
      <xsl:value-of select="concat(name(), ' ', @n, ': ')"/>
      <xsl:call-template name="show">
        <xsl:with-param name="label">preceding::s</xsl:with-param>
        <xsl:with-param name="nodes" select="preceding::s"/>
      </xsl:call-template>
      <xsl:call-template name="show">
        <xsl:with-param name="label">  preceding::s[x]</xsl:with-param>
        <xsl:with-param name="nodes" select="preceding::s[x]"/>
      </xsl:call-template>
      <xsl:call-template name="show">
        <xsl:with-param name="label">  preceding::x[not(@n = 'last')][3]</xsl:with-param>
        <xsl:with-param name="nodes" select="preceding::x[not(@n = 'last')][3]"/>
      </xsl:call-template>
      <xsl:value-of select="concat('  count(preceding::x)=', count(preceding::x),
                                   ' count(preceding::s//x)=', count(preceding::s//x),
                                   ' boolean(preceding::s)=', boolean(preceding::s), '&#10;')"/>
    </xsl:for-each>
  </xsl:template>
</xsl:stylesheet>
