<?xml version="1.0" encoding="UTF-8"?>
<!-- The key(...)[1] rewrite adds no function a stylesheet can see:
     function-available() answers false for the name the rewrite once used,
     however the name is given (a literal, a variable, a node, a result tree
     fragment), as libxslt converts its argument to a string first. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text"/>
  <xsl:key name="k" match="item" use="@g"/>
  <xsl:variable name="name" select="'quillon-key-first'"/>
  <xsl:variable name="fragment">quillon-key-first</xsl:variable>
  <xsl:template match="/list">
    <xsl:value-of select="concat(key('k', 'a')[1]/@n, ' ', key('k', item[2]/@g)[1]/@n, '&#10;')"/>
    <xsl:value-of select="concat(function-available('quillon-key-first'), ' ',
                          function-available($name), ' ', function-available(@f), ' ',
                          function-available($fragment), ' ', function-available(name/text()), ' ',
                          function-available('key'), '&#10;')"/>
  </xsl:template>
</xsl:stylesheet>
