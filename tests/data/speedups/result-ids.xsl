<?xml version="1.0" encoding="UTF-8"?>
<!-- An HTML result with id attributes of every origin: literal, computed,
     from xsl:attribute (one replacing a literal one), copied from the
     input, repeated, xml:id, and on elements whose attributes libxml2
     writes in HTML's own ways (boolean attributes, URIs, a script). The
     document type comes first, as HTML wants it. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" doctype-public="-//W3C//DTD HTML 4.01//EN"
              doctype-system="http://www.w3.org/TR/html4/strict.dtd"/>
  <xsl:template match="/rows">
    <xsl:comment> before the root </xsl:comment>
    <html>
      <head><title id="t">Rows &amp; ids</title>
        <script type="text/javascript">if (a &lt; b &amp;&amp; c) { x = "&lt;/p&gt;"; }</script>
      </head>
      <body id="body">
        <xsl:for-each select="row">
          <p id="{@id}" class="row"><xsl:value-of select="."/></p>
          <div id="literal"><xsl:attribute name="id">replaced-<xsl:value-of select="@id"/></xsl:attribute></div>
          <input id="{@id}-box" type="checkbox" checked="checked" disabled="disabled"/>
          <a id="a{position()}" href="page.html#{@id} x">
            <xsl:attribute name="xml:id">x<xsl:value-of select="position()"/></xsl:attribute>link</a>
        </xsl:for-each>
        <xsl:copy-of select="copied"/>
        <br id="body"/>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
