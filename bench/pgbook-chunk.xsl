<?xml version="1.0" encoding="UTF-8"?>
<!-- A customization layer like PostgreSQL's for its chunked HTML manual:
     Debian's DocBook XSL chunker, a file per chapter, first section and
     reference page, named after its id, its way of finding each chunk's
     previous and next chunk, and navigation headers and footers of its own
     (home, up, previous and next with their titles). For the benchmark's
     pgbook-<N>mb.xml. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:import href="/usr/share/xml/docbook/stylesheet/docbook-xsl/html/chunk.xsl"/>

  <xsl:param name="use.id.as.filename" select="1"/>
  <xsl:param name="chunk.first.sections" select="1"/>
  <xsl:param name="chunk.quietly" select="1"/>
  <xsl:param name="toc.max.depth">2</xsl:param>
  <xsl:param name="section.autolabel" select="1"/>
  <xsl:param name="section.label.includes.component.label" select="1"/>
  <xsl:param name="html.stylesheet" select="'stylesheet.css'"/>
  <xsl:param name="make.valid.html" select="1"/>
  <xsl:param name="generate.id.attributes" select="1"/>
  <xsl:param name="refentry.generate.name" select="0"/>
  <xsl:param name="refentry.generate.title" select="1"/>
  <xsl:param name="link.mailto.url">docs@example.org</xsl:param>

  <!-- The previous and the next chunk, as PostgreSQL's layer finds them for
       its fixed chunk.section.depth of 1: one union of the nearest
       candidates on each axis, whose last (or first) node is the answer,
       instead of DocBook's searches at every section level. libxml2 cuts
       such a union short by walking first the branch that cost less the
       last time. -->
  <xsl:template name="chunk-all-sections">
    <xsl:param name="content">
      <xsl:apply-imports/>
    </xsl:param>
    <xsl:variable name="prev"
      select="(preceding::*[self::book or self::preface or self::chapter or self::appendix
                            or self::part or self::reference or self::refentry
                            or self::colophon or self::article or self::sect1
                            or self::bibliography[parent::book or parent::part]
                            or self::glossary[parent::book or parent::part]
                            or self::index[$generate.index != 0][parent::book or parent::part]][1]
               |ancestor::*[self::set or self::book or self::preface or self::chapter
                            or self::appendix or self::part or self::reference
                            or self::article or self::sect1][1])[last()]"/>
    <xsl:variable name="next"
      select="(following::book[1] |following::preface[1] |following::chapter[1]
               |following::appendix[1] |following::part[1] |following::reference[1]
               |following::refentry[1] |following::colophon[1]
               |following::bibliography[parent::book or parent::part][1]
               |following::glossary[parent::book or parent::part][1]
               |following::index[$generate.index != 0][parent::book][1]
               |following::article[1]
               |descendant::book[1] |descendant::preface[1] |descendant::chapter[1]
               |descendant::appendix[1] |descendant::article[1]
               |descendant::bibliography[parent::book][1]
               |descendant::glossary[parent::book or parent::part][1]
               |descendant::index[$generate.index != 0][parent::book][1]
               |descendant::colophon[1] |descendant::part[1] |descendant::reference[1]
               |descendant::refentry[1] |following::sect1[1] |descendant::sect1[1])[1]"/>
    <xsl:call-template name="process-chunk">
      <xsl:with-param name="prev" select="$prev"/>
      <xsl:with-param name="next" select="$next"/>
      <xsl:with-param name="content" select="$content"/>
    </xsl:call-template>
  </xsl:template>

  <!-- a link to a chunk, with its title as the tooltip -->
  <xsl:template name="nav.link">
    <xsl:param name="object"/>
    <xsl:param name="key"/>
    <xsl:param name="accesskey"/>
    <a accesskey="{$accesskey}">
      <xsl:attribute name="href">
        <xsl:call-template name="href.target">
          <xsl:with-param name="object" select="$object"/>
        </xsl:call-template>
      </xsl:attribute>
      <xsl:attribute name="title">
        <xsl:apply-templates select="$object" mode="object.title.markup.textonly"/>
      </xsl:attribute>
      <xsl:call-template name="navig.content">
        <xsl:with-param name="direction" select="$key"/>
      </xsl:call-template>
    </a>
  </xsl:template>

  <xsl:template name="header.navigation">
    <xsl:param name="prev" select="/foo"/>
    <xsl:param name="next" select="/foo"/>
    <xsl:variable name="home" select="/*[1]"/>
    <xsl:variable name="up" select="parent::*"/>
    <div class="navheader">
      <table width="100%" summary="Navigation header">
        <tr>
          <th colspan="5" align="center">
            <xsl:apply-templates select="$home" mode="object.title.markup"/>
          </th>
        </tr>
        <tr>
          <td width="10%" align="left">
            <xsl:if test="count($prev) &gt; 0">
              <xsl:call-template name="nav.link">
                <xsl:with-param name="object" select="$prev"/>
                <xsl:with-param name="key" select="'prev'"/>
                <xsl:with-param name="accesskey" select="'p'"/>
              </xsl:call-template>
            </xsl:if>
          </td>
          <td width="10%" align="left">
            <xsl:if test="count($up) &gt; 0 and generate-id($up) != generate-id($home)">
              <xsl:call-template name="nav.link">
                <xsl:with-param name="object" select="$up"/>
                <xsl:with-param name="key" select="'up'"/>
                <xsl:with-param name="accesskey" select="'u'"/>
              </xsl:call-template>
            </xsl:if>
          </td>
          <th width="60%" align="center">
            <xsl:choose>
              <xsl:when test="count($up) &gt; 0 and generate-id($up) != generate-id($home)">
                <xsl:apply-templates select="$up" mode="object.title.markup"/>
              </xsl:when>
              <xsl:otherwise>&#160;</xsl:otherwise>
            </xsl:choose>
          </th>
          <td width="20%" align="right">
            <xsl:call-template name="nav.link">
              <xsl:with-param name="object" select="$home"/>
              <xsl:with-param name="key" select="'home'"/>
              <xsl:with-param name="accesskey" select="'h'"/>
            </xsl:call-template>
            <xsl:text> | </xsl:text>
            <xsl:if test="count($next) &gt; 0">
              <xsl:call-template name="nav.link">
                <xsl:with-param name="object" select="$next"/>
                <xsl:with-param name="key" select="'next'"/>
                <xsl:with-param name="accesskey" select="'n'"/>
              </xsl:call-template>
            </xsl:if>
          </td>
        </tr>
      </table>
      <hr/>
    </div>
  </xsl:template>

  <xsl:template name="footer.navigation">
    <xsl:param name="prev" select="/foo"/>
    <xsl:param name="next" select="/foo"/>
    <xsl:variable name="home" select="/*[1]"/>
    <xsl:variable name="up" select="parent::*"/>
    <div class="navfooter">
      <hr/>
      <table width="100%" summary="Navigation footer">
        <tr>
          <td width="40%" align="left">
            <xsl:if test="count($prev) &gt; 0">
              <xsl:call-template name="nav.link">
                <xsl:with-param name="object" select="$prev"/>
                <xsl:with-param name="key" select="'prev'"/>
                <xsl:with-param name="accesskey" select="'p'"/>
              </xsl:call-template>
            </xsl:if>
          </td>
          <td width="20%" align="center">
            <xsl:if test="count($up) &gt; 0 and generate-id($up) != generate-id($home)">
              <xsl:call-template name="nav.link">
                <xsl:with-param name="object" select="$up"/>
                <xsl:with-param name="key" select="'up'"/>
                <xsl:with-param name="accesskey" select="'u'"/>
              </xsl:call-template>
            </xsl:if>
          </td>
          <td width="40%" align="right">
            <xsl:if test="count($next) &gt; 0">
              <xsl:call-template name="nav.link">
                <xsl:with-param name="object" select="$next"/>
                <xsl:with-param name="key" select="'next'"/>
                <xsl:with-param name="accesskey" select="'n'"/>
              </xsl:call-template>
            </xsl:if>
          </td>
        </tr>
        <tr>
          <td width="40%" align="left" valign="top">
            <xsl:apply-templates select="$prev" mode="object.title.markup"/>
          </td>
          <td width="20%" align="center">
            <xsl:call-template name="nav.link">
              <xsl:with-param name="object" select="$home"/>
              <xsl:with-param name="key" select="'home'"/>
              <xsl:with-param name="accesskey" select="'h'"/>
            </xsl:call-template>
          </td>
          <td width="40%" align="right" valign="top">
            <xsl:apply-templates select="$next" mode="object.title.markup"/>
          </td>
        </tr>
      </table>
    </div>
  </xsl:template>
</xsl:stylesheet>
