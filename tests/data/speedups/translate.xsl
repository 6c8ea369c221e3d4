<?xml version="1.0" encoding="UTF-8"?>
<!-- translate() with each kind of argument: a first occurrence that wins
     over a later one, characters dropped where the third argument is
     shorter, a longer third argument, text beyond ASCII around ASCII maps,
     maps beyond ASCII, empty strings, numbers and node-sets as arguments. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text" encoding="UTF-8"/>
  <xsl:template match="t">
    <xsl:value-of select="concat('[', translate(., 'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ',
                          'nopqrstuvwxyzabcdefghijklmNOPQRSTUVWXYZABCDEFGHIJKLM'), ']&#10;')"/>
    <xsl:value-of select="concat('[', translate(., 'aab', 'xyz'), '|', translate(., 'lo, ', 'L'), '|',
                          translate(., 'c', 'CDE'), '|', translate(., '', 'q'), ']&#10;')"/>
    <xsl:value-of select="concat('[', translate(., 'üöK東', 'uoC西'), '|', translate(., 'a', 'ä'), '|',
                          translate(., 'ü', ''), ']&#10;')"/>
    <xsl:value-of select="concat('[', translate(@n, '.0', ','), '|', translate(1234.5, '1.', 'I'), '|',
                          translate(., ../t[1], 'x'), '|', translate(true(), 'tr', 'TR'), ']&#10;')"/>
  </xsl:template>
  <xsl:template match="text()"/>
</xsl:stylesheet>
