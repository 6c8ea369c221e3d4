<?xml version="1.0" encoding="UTF-8"?>
<!-- A pattern that libxslt's pattern compiler refuses (a pattern step may
     not use the ancestor axis), though it reads as an XPath expression,
     with key(...)[1] in its predicate: it fails to compile, and the report
     quotes it as written. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text"/>
  <xsl:key name="k" match="item" use="@g"/>
  <xsl:template match="ancestor::item[key('k', @g)[1]]">x</xsl:template>
  <xsl:template match="/">y</xsl:template>
</xsl:stylesheet>
