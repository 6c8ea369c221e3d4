<?xml version="1.0" encoding="UTF-8"?>
<!-- generate-id() of a key's group names the group's first node in document
     order. The group of 'closed' in the key k2 comes from two definitions,
     the later one's node first in the document, so the table's own order is
     not the document's; a node-set value joins several groups; the other
     document has groups of its own. The ids are numbered as they are first
     given, so the order in which nodes get them shows too. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text"/>
  <xsl:key name="k" match="@s" use="."/>
  <xsl:key name="k2" match="late/@s" use="."/>
  <xsl:key name="k2" match="p/@s" use="."/>
  <xsl:template match="/">
    <xsl:for-each select="//p/@s[generate-id() = generate-id(key('k', .))]">
      <xsl:value-of select="concat(., ':', count(key('k', .)), ' ')"/>
    </xsl:for-each>
    <xsl:text>|</xsl:text>
    <xsl:value-of select="generate-id(key('k2', 'closed')) = generate-id(//late/@s)"/>
    <xsl:text>|</xsl:text>
    <xsl:value-of select="name(..) = 'q' or generate-id(key('k', //q/@v)) = generate-id(//p[1]/@s)"/>
    <xsl:text>|[</xsl:text>
    <xsl:value-of select="generate-id(key('k', 'none'))"/>
    <xsl:text>]|</xsl:text>
    <xsl:for-each select="document('group-ids-other.xml')//@s">
      <xsl:value-of select="concat(name(..), generate-id(.) = generate-id(key('k', .)), ' ')"/>
    </xsl:for-each>
    <xsl:for-each select="//@*">
      <xsl:value-of select="concat(',', generate-id())"/>
    </xsl:for-each>
  </xsl:template>
</xsl:stylesheet>
