<?xml version="1.0" encoding="UTF-8"?>
<!-- Imported by first-key.xsl: its expressions are rewritten too. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:template name="imported">
    <imported first="{key('grp', 'b')[1]/@id}">
      <xsl:value-of select="key('grp', @grp)[1]/@id"/>
    </imported>
  </xsl:template>
</xsl:stylesheet>
