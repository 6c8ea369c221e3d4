<?xml version="1.0" encoding="UTF-8"?>
<!-- The run's first translate() has an empty second and third argument:
     nothing to map, so the text stays as it is (the table of the last pair
     must not take an empty pair for the one it holds before it ever held
     one). Then the same pair again, and after another pair. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text" encoding="UTF-8"/>
  <xsl:template match="/doc">
    <xsl:value-of select="concat('[', translate('abc', '', ''), ']&#10;')"/>
    <xsl:value-of select="concat('[', translate(t, '', ''), ']&#10;')"/>
    <xsl:value-of select="concat('[', translate(t, 'a', 'b'), '|', translate(t, '', ''), ']&#10;')"/>
  </xsl:template>
</xsl:stylesheet>
