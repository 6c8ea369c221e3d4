<?xml version="1.0" encoding="UTF-8"?>
<!-- Location paths that begin with preceding::name (with a //name after
     it too: the context's own tables do not count) or //name, in every
     place an expression stands: each line is one case, then its nodes (name
     and @n). Predicates that ask for a position or may be a number
     ([1], [last()], [$two], [count(x)], [position() > 1]) count along the
     step's axis, among the element's siblings for //name; the others keep
     the same nodes in any order. //name is the descendants of the XPath
     context's document, the one of the current node, also for a document
     from document() and a result tree fragment. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:exsl="http://exslt.org/common" exclude-result-prefixes="exsl">
  <xsl:output method="text"/>
  <xsl:key name="before" match="footnote" use="count(preceding::footnote)"/>
  <xsl:variable name="two" select="2"/>
  <xsl:variable name="role" select="'r'"/>
  <xsl:variable name="all" select="//footnote"/>

  <xsl:template name="show">
    <xsl:param name="label"/>
    <xsl:param name="nodes"/>
    <xsl:value-of select="concat(' ', $label, '=')"/>
    <xsl:for-each select="$nodes">
      <xsl:value-of select="concat(name(), @n, ',')"/>
    </xsl:for-each>
  </xsl:template>

  <xsl:template name="descendants">
    <xsl:call-template name="show">
      <xsl:with-param name="label">//index</xsl:with-param>
      <xsl:with-param name="nodes" select="//index"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">(//index[@role=$role]|//setindex[@role=$role])[1]</xsl:with-param>
      <xsl:with-param name="nodes" select="(//index[@role = $role] | //setindex[@role = $role])[1]"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">//chapter[1]</xsl:with-param>
      <xsl:with-param name="nodes" select="//chapter[1]"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">//chapter[$two]</xsl:with-param>
      <xsl:with-param name="nodes" select="//chapter[$two]"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">//footnote[count(@*)]</xsl:with-param>
      <xsl:with-param name="nodes" select="//footnote[count(@*)]"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">//footnote[last()]</xsl:with-param>
      <xsl:with-param name="nodes" select="//footnote[last()]"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">// chapter [ title ] [not(@role)]/title</xsl:with-param>
      <xsl:with-param name="nodes" select="// chapter [ title ] [not(@role)]/title"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">//chapter[.//footnote and @n > 1]//footnote[@label]</xsl:with-param>
      <xsl:with-param name="nodes" select="//chapter[.//footnote and @n > 1]//footnote[@label]"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">//chapter[//setindex]</xsl:with-param>
      <xsl:with-param name="nodes" select="//chapter[//setindex][title = 'One']"/>
    </xsl:call-template>
    <xsl:value-of select="concat(' count(//nothing)=', count(//nothing), '&#10;')"/>
  </xsl:template>

  <xsl:template name="preceding">
    <xsl:value-of select="concat(name(), @n)"/>
    <xsl:call-template name="show">
      <xsl:with-param name="label">preceding::footnote[not(@label)]</xsl:with-param>
      <xsl:with-param name="nodes" select="preceding::footnote[not(@label)]"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">preceding :: chapter</xsl:with-param>
      <xsl:with-param name="nodes" select="preceding :: chapter"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">preceding::chapter[1]</xsl:with-param>
      <xsl:with-param name="nodes" select="preceding::chapter[1]"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">preceding::footnote[position() > 1]</xsl:with-param>
      <xsl:with-param name="nodes" select="preceding::footnote[position() > 1]"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">preceding::table//footnote|preceding::para/footnote</xsl:with-param>
      <xsl:with-param name="nodes" select="preceding::table//footnote | preceding::para/footnote"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">preceding::table//footnote[not(@label)]/..</xsl:with-param>
      <xsl:with-param name="nodes" select="preceding::table // footnote[not(@label)]/.."/>
    </xsl:call-template>
    <xsl:value-of select="concat(' count=', count(preceding::footnote), ' before=',
                                 count(key('before', count(preceding::footnote))), '&#10;')"/>
  </xsl:template>

  <!-- a pattern's predicate, an attribute value template, a sort key and a
       number's count pattern -->
  <xsl:template match="para[preceding::table]">
    <xsl:value-of select="concat('para', @n, ' after a table', '&#10;')"/>
  </xsl:template>
  <xsl:template match="para">
    <xsl:value-of select="concat('para', @n, '&#10;')"/>
  </xsl:template>
  <xsl:template match="*" mode="avt">
    <e n="{count(preceding::footnote)}/{count(//footnote[@label])}"/>
  </xsl:template>

  <xsl:template match="/">
    <xsl:text>descendants&#10;</xsl:text>
    <xsl:call-template name="descendants"/>
    <xsl:text>descendants from document()&#10;</xsl:text>
    <xsl:for-each select="document('named-steps-other.xml')/book">
      <xsl:call-template name="descendants"/>
    </xsl:for-each>
    <xsl:text>descendants in a result tree fragment&#10;</xsl:text>
    <xsl:variable name="copy"><xsl:copy-of select="book/chapter[2]"/></xsl:variable>
    <xsl:for-each select="exsl:node-set($copy)/chapter">
      <xsl:call-template name="descendants"/>
    </xsl:for-each>
    <xsl:text>preceding&#10;</xsl:text>
    <xsl:for-each select="//footnote | //chapter | //title/text() | //footnote/@label">
      <xsl:call-template name="preceding"/>
    </xsl:for-each>
    <xsl:for-each select="document('named-steps-other.xml')//footnote | exsl:node-set($copy)//footnote">
      <xsl:call-template name="preceding"/>
    </xsl:for-each>
    <xsl:apply-templates select="//para"/>
    <xsl:variable name="avts"><xsl:apply-templates select="//footnote" mode="avt"/></xsl:variable>
    <xsl:for-each select="exsl:node-set($avts)/e">
      <xsl:value-of select="concat(@n, ' ')"/>
    </xsl:for-each>
    <xsl:text>&#10;sorted:</xsl:text>
    <xsl:for-each select="$all">
      <xsl:sort select="count(preceding::footnote[@label])" data-type="number" order="descending"/>
      <xsl:sort select="@n" data-type="number"/>
      <xsl:value-of select="concat(' ', @n)"/>
    </xsl:for-each>
    <xsl:text>&#10;numbered:</xsl:text>
    <xsl:for-each select="$all">
      <xsl:text> </xsl:text>
      <xsl:number level="any" count="footnote[not(preceding::table)]"/>
    </xsl:for-each>
    <xsl:text>&#10;as written: </xsl:text>
    <xsl:value-of select="document('')//xsl:variable[@name = 'all']/@select"/>
    <xsl:text>&#10;</xsl:text>
  </xsl:template>
</xsl:stylesheet>
