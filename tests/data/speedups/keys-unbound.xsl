<?xml version="1.0" encoding="UTF-8"?>
<!-- A key name whose prefix is bound nowhere: libxslt reports it once per
     value and goes on with no namespace. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:key name="cat" match="item" use="@cat"/>
  <xsl:template match="/">
    <out><xsl:value-of select="count(key('nope:cat', 'a'))"/>/<xsl:value-of select="count(key('nope:cat', /shop/ref/@to))"/></out>
  </xsl:template>
</xsl:stylesheet>
