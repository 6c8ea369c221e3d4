<?xml version="1.0" encoding="UTF-8"?>
<!-- bench/pgbook-chunk.xsl for Saxon-HE, which has neither exsl:document
     nor saxon:output, so that DocBook's chunker stops with "Don't know how
     to chunk": the same layer, with each page written by xsl:result-document
     into the principal output's folder. bench/saxon-he.sh uses it in place
     of the stylesheet it is given; xsltproc and quillon never read it. -->
<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:page="urn:x-quillon-bench:page" exclude-result-prefixes="page">
  <xsl:import href="pgbook-chunk.xsl"/>

  <xsl:template name="make-relative-filename">
    <xsl:param name="base.dir" select="'./'"/>
    <xsl:param name="base.name" select="''"/>
    <xsl:value-of select="concat($base.dir, $base.name)"/>
  </xsl:template>

  <!-- A page is kept in the tree that is being built, where it is met, and
       written once the whole result is known: Saxon writes no document
       while the content of another is still being built (XTDE1480), where
       DocBook's chunker writes each section while it builds its chapter. -->
  <xsl:template name="write.chunk">
    <xsl:param name="filename" select="''"/>
    <xsl:param name="quiet" select="$chunk.quietly"/>
    <xsl:param name="suppress-context-node-name" select="0"/>
    <xsl:param name="message-prolog"/>
    <xsl:param name="message-epilog"/>
    <xsl:param name="method" select="$chunker.output.method"/>
    <xsl:param name="encoding" select="$chunker.output.encoding"/>
    <xsl:param name="indent" select="$chunker.output.indent"/>
    <xsl:param name="omit-xml-declaration" select="$chunker.output.omit-xml-declaration"/>
    <xsl:param name="standalone" select="$chunker.output.standalone"/>
    <xsl:param name="doctype-public" select="$chunker.output.doctype-public"/>
    <xsl:param name="doctype-system" select="$chunker.output.doctype-system"/>
    <xsl:param name="media-type" select="$chunker.output.media-type"/>
    <xsl:param name="cdata-section-elements" select="$chunker.output.cdata-section-elements"/>
    <xsl:param name="content"/>
    <page:page href="{$filename}" method="{$method}" encoding="{$encoding}" indent="{$indent}"
               doctype-public="{$doctype-public}" doctype-system="{$doctype-system}">
      <xsl:copy-of select="$content"/>
    </page:page>
  </xsl:template>

  <xsl:template match="/">
    <xsl:variable name="pages">
      <xsl:apply-imports/>
    </xsl:variable>
    <xsl:for-each select="$pages//page:page">
      <xsl:result-document href="{@href}" method="{@method}" encoding="{@encoding}"
                           indent="{@indent}" doctype-public="{@doctype-public}"
                           doctype-system="{@doctype-system}">
        <xsl:apply-templates select="node()" mode="page:without-pages"/>
      </xsl:result-document>
    </xsl:for-each>
  </xsl:template>

  <xsl:template match="page:page" mode="page:without-pages"/>
  <xsl:template match="@*|node()" mode="page:without-pages">
    <xsl:copy copy-namespaces="no">
      <xsl:apply-templates select="@*|node()" mode="page:without-pages"/>
    </xsl:copy>
  </xsl:template>
</xsl:stylesheet>
