<?xml version="1.0" encoding="UTF-8"?>
<!-- Run-time attribute value templates that fail on every node, each
     failure reported: a name that is not a QName, then an expression that
     does not compile (which stops the transformation). -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:template match="r">
    <xsl:element name="{concat('bad ', @k)}"/>
    <xsl:if test="@k = 'three'"><xsl:element name="e{concat(@k, )}"/></xsl:if>
  </xsl:template>
</xsl:stylesheet>
