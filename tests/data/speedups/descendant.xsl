<?xml version="1.0" encoding="UTF-8"?>
<!-- The descendant axes with a name test, from every kind of context node:
     each line is one context node, then each expression's nodes (name and
     @n), in document order unless a predicate picked by position. The
     context node is on descendant-or-self, not on descendant; a prefix
     stands for its namespace, whatever prefix the document uses; an
     element's subtree ends at its last descendant element, also when text
     and comments follow it; attributes, text, namespace nodes and the nodes
     of result tree fragments are context nodes too, as are the elements and
     the root of a document from document(). -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:p="urn:p" xmlns:q="urn:q" xmlns:r="urn:p" xmlns:exsl="http://exslt.org/common"
    exclude-result-prefixes="p q r exsl">
  <xsl:output method="text"/>

  <xsl:template name="show">
    <xsl:param name="label"/>
    <xsl:param name="nodes"/>
    <xsl:value-of select="concat(' ', $label, '=')"/>
    <xsl:for-each select="$nodes">
      <xsl:value-of select="concat(name(), @n, ',')"/>
    </xsl:for-each>
  </xsl:template>

  <!-- every expression from the context node -->
  <xsl:template name="cases">
    <xsl:param name="two" select="2"/>
    <xsl:value-of select="concat(name(), @n, '[', normalize-space(self::text()), ']')"/>
    <xsl:call-template name="show">
      <xsl:with-param name="label">descendant</xsl:with-param>
      <xsl:with-param name="nodes" select="descendant::x"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">.//x</xsl:with-param>
      <xsl:with-param name="nodes" select=".//x"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">or-self</xsl:with-param>
      <xsl:with-param name="nodes" select="descendant-or-self::x"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">[1]</xsl:with-param>
      <xsl:with-param name="nodes" select="descendant::x[1]"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">[2]</xsl:with-param>
      <xsl:with-param name="nodes" select="descendant::x[2]"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">[last()]</xsl:with-param>
      <xsl:with-param name="nodes" select="descendant::x[last()]"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">or-self[1]</xsl:with-param>
      <xsl:with-param name="nodes" select="descendant-or-self::x[1]"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">.//x[1]</xsl:with-param>
      <xsl:with-param name="nodes" select=".//x[1]"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">[@n&gt;3][1]</xsl:with-param>
      <xsl:with-param name="nodes" select="descendant::x[@n &gt; 3][1]"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">[descendant::x]</xsl:with-param>
      <xsl:with-param name="nodes" select="descendant::x[descendant::x]"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">p:x</xsl:with-param>
      <xsl:with-param name="nodes" select="descendant::p:x"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">.//r:x</xsl:with-param>
      <xsl:with-param name="nodes" select=".//r:x"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">*[2]</xsl:with-param>
      <xsl:with-param name="nodes" select="descendant::*[2]"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">(x|y)[1]</xsl:with-param>
      <xsl:with-param name="nodes" select="(descendant::x | descendant::y)[1]"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">(y|x)[last()]</xsl:with-param>
      <xsl:with-param name="nodes" select="(descendant::y | descendant::x)[last()]"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">(.//y|x[1])[last()]</xsl:with-param>
      <xsl:with-param name="nodes" select="(.//y | descendant::x[1])[last()]"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">(.//x)[last()]</xsl:with-param>
      <xsl:with-param name="nodes" select="(.//x)[last()]"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">x//x</xsl:with-param>
      <xsl:with-param name="nodes" select="descendant::x//x"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">y//y</xsl:with-param>
      <xsl:with-param name="nodes" select="descendant-or-self::y/descendant-or-self::y"/>
    </xsl:call-template>
    <!-- //x[p] is descendant::x[p] only where p selects the same nodes
         whatever the position: not for a number, position() or last() -->
    <xsl:call-template name="show">
      <xsl:with-param name="label">.//x[@n&gt;3]</xsl:with-param>
      <xsl:with-param name="nodes" select=".//x[@n &gt; 3]"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">.//x[not(x)][@n!=4]</xsl:with-param>
      <xsl:with-param name="nodes" select=".//x[not(x)][@n != 4]"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">.//x[contains(@n,'1') or @kind='plain']</xsl:with-param>
      <xsl:with-param name="nodes" select=".//x[contains(@n, '1') or @kind = 'plain']"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">.//x[$two]</xsl:with-param>
      <xsl:with-param name="nodes" select=".//x[$two]"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">.//x[position()=2 and @n]</xsl:with-param>
      <xsl:with-param name="nodes" select=".//x[position() = 2 and @n]"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">.//x[@n][last()]</xsl:with-param>
      <xsl:with-param name="nodes" select=".//x[@n][last()]"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">.//x[boolean(x)][1]</xsl:with-param>
      <xsl:with-param name="nodes" select=".//x[boolean(x)][1]"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">.//*[starts-with(name(),'p:')]</xsl:with-param>
      <xsl:with-param name="nodes" select=".//*[starts-with(name(), 'p:')]"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">.//y[count(ancestor::y)=1]</xsl:with-param>
      <xsl:with-param name="nodes" select=".//y[count(ancestor::y) = 1]"/>
    </xsl:call-template>
    <!-- the first node of a union: DocBook's index looks so for its index -->
    <xsl:call-template name="show">
      <xsl:with-param name="label">(.//y[@n&gt;0]|.//x[@n&gt;0])[1]</xsl:with-param>
      <xsl:with-param name="nodes" select="(.//y[@n &gt; 0] | .//x[@n &gt; 0])[1]"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">(.//q:x|.//footnote[@label])[1]</xsl:with-param>
      <xsl:with-param name="nodes" select="(.//q:x | .//footnote[@label])[1]"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">(//index[count(ancestor::node()|/) = 1]|//x)[1]</xsl:with-param>
      <xsl:with-param name="nodes" select="(//index[count(ancestor::node() | /) = 1] | //x)[1]"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">(.//x|ancestor::y)[1]</xsl:with-param>
      <xsl:with-param name="nodes" select="(.//x | ancestor::y)[1]"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">(.//y|.//x[last()])[1]</xsl:with-param>
      <xsl:with-param name="nodes" select="(.//y | .//x[last()])[1]"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">(.//footnote|.//y/x)[1]</xsl:with-param>
      <xsl:with-param name="nodes" select="(.//footnote | .//y/x)[1]"/>
    </xsl:call-template>
    <xsl:value-of select="concat(' y?=', boolean(.//y), ' count=', count(descendant::x),
                                 ' footnotes=', count(.//table//footnote | .//informaltable//footnote))"/>
    <xsl:text>&#10;</xsl:text>
  </xsl:template>

  <xsl:template match="/">
    <xsl:variable name="copy"><xsl:copy-of select="doc"/></xsl:variable>
    <xsl:text>elements&#10;</xsl:text>
    <xsl:for-each select="//*"><xsl:call-template name="cases"/></xsl:for-each>
    <xsl:text>attributes, text, namespace nodes, top-level nodes&#10;</xsl:text>
    <xsl:for-each select="//@a | //@b | //@kind[../@n = 9] | //text()[normalize-space()]
                          | //x[@n = 13]/namespace::p | / | /comment() | /processing-instruction()">
      <xsl:call-template name="cases"/>
    </xsl:for-each>
    <xsl:text>from document()&#10;</xsl:text>
    <xsl:for-each select="document('descendant-other.xml') | document('descendant-other.xml')//*">
      <xsl:call-template name="cases"/>
    </xsl:for-each>
    <xsl:text>in a result tree fragment&#10;</xsl:text>
    <xsl:for-each select="exsl:node-set($copy) | exsl:node-set($copy)//*">
      <xsl:call-template name="cases"/>
    </xsl:for-each>
    <xsl:text>many context nodes&#10;</xsl:text>
    <xsl:call-template name="show">
      <xsl:with-param name="label">//y//x</xsl:with-param>
      <xsl:with-param name="nodes" select="//y//x"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">//x/descendant::x[1]</xsl:with-param>
      <xsl:with-param name="nodes" select="//x/descendant::x[1]"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">//*[.//p:x]</xsl:with-param>
      <xsl:with-param name="nodes" select="//*[.//p:x]"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">(//footnote)[2]</xsl:with-param>
      <xsl:with-param name="nodes" select="(//footnote)[2]"/>
    </xsl:call-template>
    <xsl:text>&#10;nested for-each&#10;</xsl:text>
    <xsl:for-each select="//y">
      <xsl:value-of select="concat('y', @n, ':')"/>
      <xsl:for-each select=".//x | descendant-or-self::y">
        <xsl:value-of select="concat(' ', name(), @n, '=', count(.//x), '/', position(), '/', last())"/>
      </xsl:for-each>
      <xsl:text>&#10;</xsl:text>
    </xsl:for-each>
    <xsl:text>footnotes, numbered as DocBook numbers them&#10;</xsl:text>
    <xsl:for-each select="//footnote">
      <xsl:value-of select="concat('footnote', @n, ': ',
                              count(preceding::footnote[not(@label)])
                              - count(preceding::table//footnote | preceding::informaltable//footnote) + 1,
                              '&#10;')"/>
    </xsl:for-each>
  </xsl:template>
</xsl:stylesheet>
