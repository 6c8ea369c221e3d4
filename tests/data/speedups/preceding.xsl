<?xml version="1.0" encoding="UTF-8"?>
<!-- The preceding axis with a name test, from every kind of context node:
     each line is one context node, then each expression's nodes (name and
     @n), in document order unless a predicate picked by position. The
     positions count in reverse document order; the context node's
     ancestors of the same name are not on the axis; a prefix stands for its
     namespace, whatever prefix the document uses; attributes, text,
     namespace nodes and the nodes of result tree fragments are context nodes
     too, as are the elements of a document from document(). -->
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
    <xsl:value-of select="concat(name(), @n, '[', normalize-space(self::text()), ']')"/>
    <xsl:call-template name="show">
      <xsl:with-param name="label">all</xsl:with-param>
      <xsl:with-param name="nodes" select="preceding::x"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">[1]</xsl:with-param>
      <xsl:with-param name="nodes" select="preceding::x[1]"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">[2]</xsl:with-param>
      <xsl:with-param name="nodes" select="preceding::x[2]"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">[last()]</xsl:with-param>
      <xsl:with-param name="nodes" select="preceding::x[last()]"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">[position()&lt;3]</xsl:with-param>
      <xsl:with-param name="nodes" select="preceding::x[position() &lt; 3]"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">[@n&gt;2][1]</xsl:with-param>
      <xsl:with-param name="nodes" select="preceding::x[@n &gt; 2][1]"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">[count(preceding::x)&gt;1][last()]</xsl:with-param>
      <xsl:with-param name="nodes" select="preceding::x[count(preceding::x) &gt; 1][last()]"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">p:x</xsl:with-param>
      <xsl:with-param name="nodes" select="preceding::p:x"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">r:x[1]</xsl:with-param>
      <xsl:with-param name="nodes" select="preceding::r:x[1]"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">*</xsl:with-param>
      <xsl:with-param name="nodes" select="preceding::*"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">*[2]</xsl:with-param>
      <xsl:with-param name="nodes" select="preceding::*[2]"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">(x|y)[1]</xsl:with-param>
      <xsl:with-param name="nodes" select="(preceding::x | preceding::y)[1]"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">(y|x)[last()]</xsl:with-param>
      <xsl:with-param name="nodes" select="(preceding::y | preceding::x)[last()]"/>
    </xsl:call-template>
    <!-- libxml2 picks the branch that it evaluates first from how many
         nodes each visited the last time, and the branch evaluated first
         decides where the other stops: these give the node that libxml2's
         choices give, which is not always the last -->
    <xsl:call-template name="show">
      <xsl:with-param name="label">(y|x[last()])[last()]</xsl:with-param>
      <xsl:with-param name="nodes" select="(preceding::y | preceding::x[last()])[last()]"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">(q:x|y[last()])[last()]</xsl:with-param>
      <xsl:with-param name="nodes" select="(preceding::q:x | preceding::y[last()])[last()]"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">(x)[last()]</xsl:with-param>
      <xsl:with-param name="nodes" select="(preceding::x)[last()]"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">x/y</xsl:with-param>
      <xsl:with-param name="nodes" select="preceding::x/preceding::y"/>
    </xsl:call-template>
    <xsl:value-of select="concat(' y?=', boolean(preceding::y), ' count=', count(preceding::x),
                                 ' footnote=', count(preceding::footnote[not(@label)])
                                   - count(preceding::table//footnote | preceding::informaltable//footnote))"/>
    <xsl:text>&#10;</xsl:text>
  </xsl:template>

  <xsl:template match="/">
    <xsl:variable name="copy"><xsl:copy-of select="doc"/></xsl:variable>
    <xsl:text>elements&#10;</xsl:text>
    <xsl:for-each select="//*"><xsl:call-template name="cases"/></xsl:for-each>
    <xsl:text>attributes, text, namespace nodes, top-level nodes&#10;</xsl:text>
    <xsl:for-each select="//@a | //@b | //text()[normalize-space()] | //x[@n = 12]/namespace::p
                          | / | /comment() | /processing-instruction()">
      <xsl:call-template name="cases"/>
    </xsl:for-each>
    <xsl:text>from document()&#10;</xsl:text>
    <xsl:for-each select="document('preceding-other.xml')//*"><xsl:call-template name="cases"/></xsl:for-each>
    <xsl:text>in a result tree fragment&#10;</xsl:text>
    <xsl:for-each select="exsl:node-set($copy)//*"><xsl:call-template name="cases"/></xsl:for-each>
    <xsl:text>many context nodes&#10;</xsl:text>
    <xsl:call-template name="show">
      <xsl:with-param name="label">//y/preceding::x</xsl:with-param>
      <xsl:with-param name="nodes" select="//y/preceding::x"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">//footnote/preceding::footnote[1]</xsl:with-param>
      <xsl:with-param name="nodes" select="//footnote/preceding::footnote[1]"/>
    </xsl:call-template>
    <xsl:call-template name="show">
      <xsl:with-param name="label">//*[preceding::p:x]</xsl:with-param>
      <xsl:with-param name="nodes" select="//*[preceding::p:x]"/>
    </xsl:call-template>
    <xsl:text>&#10;nested for-each&#10;</xsl:text>
    <xsl:for-each select="//y">
      <xsl:value-of select="concat('y', @n, ':')"/>
      <xsl:for-each select="preceding::x">
        <xsl:value-of select="concat(' x', @n, '=', count(preceding::x), '/', position(), '/', last())"/>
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
