<?xml version="1.0" encoding="UTF-8"?>
<!-- Every kind of key() argument: strings, node-sets (one node, many,
     overlapping, empty), numbers, booleans, result tree fragments, prefixed
     names (bound and unbound), two xsl:key definitions of one name, a key
     with several values per node (equal ones too), keys used by keys, documents from document(), and a context
     node in a result tree fragment. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:k="urn:keys" xmlns:x="urn:x" xmlns:exsl="http://exslt.org/common"
    exclude-result-prefixes="k x exsl">
  <xsl:output method="xml" indent="yes"/>
  <xsl:key name="early" match="ref" use="key('k:num', 7)/@id"/>
  <xsl:key name="cat" match="item" use="@cat"/>
  <xsl:key name="cat" match="x:note" use="@cat"/>
  <xsl:key name="both" match="item" use="@cat | @alt"/>
  <xsl:key name="k:num" match="item" use="number(@n)"/>
  <xsl:key name="tag" match="item" use="substring-before(concat(@tag, ' '), ' ')"/>
  <xsl:key name="tag" match="item" use="substring-after(@tag, ' ')"/>
  <xsl:key name="all" match="*" use="name()"/>
  <xsl:key name="late" match="ref" use="key('both', @to)/@id"/>
  <xsl:variable name="frag"><v>a</v><v>c</v></xsl:variable>
  <xsl:variable name="other" select="document('keys-other.xml')"/>

  <xsl:template match="/">
    <out>
      <string><xsl:for-each select="key('cat', 'a')"><xsl:value-of select="."/>,</xsl:for-each></string>
      <one-node><xsl:for-each select="key('cat', /shop/ref[1]/@to)"><xsl:value-of select="."/>,</xsl:for-each></one-node>
      <many-nodes><xsl:for-each select="key('cat', /shop/ref/@to)"><xsl:value-of select="."/>,</xsl:for-each></many-nodes>
      <reversed><xsl:for-each select="key('cat', /shop/ref[last()]/@to | /shop/item[4]/@cat | /shop/ref[2]/@to)"><xsl:value-of select="."/>,</xsl:for-each></reversed>
      <empty-set><xsl:value-of select="count(key('cat', /shop/nothing))"/></empty-set>
      <missing><xsl:value-of select="count(key('cat', 'zzz'))"/></missing>
      <no-such-key><xsl:value-of select="count(key('nokey', 'a'))"/></no-such-key>
      <number><xsl:value-of select="count(key('k:num', 7))"/>/<xsl:value-of select="count(key('k:num', 7.0))"/>/<xsl:value-of select="count(key('k:num', 'NaN'))"/></number>
      <boolean><xsl:value-of select="count(key('cat', true()))"/></boolean>
      <rtf><xsl:for-each select="key('cat', $frag)"><xsl:value-of select="."/>,</xsl:for-each></rtf>
      <rtf-nodes><xsl:for-each select="key('cat', exsl:node-set($frag)/v)"><xsl:value-of select="."/>,</xsl:for-each></rtf-nodes>
      <prefixed><xsl:value-of select="count(key('k:num', '3'))"/></prefixed>
      <two-definitions><xsl:for-each select="key('tag', 'blue')|key('tag', 'red')"><xsl:value-of select="."/>,</xsl:for-each></two-definitions>
      <two-definitions-set><xsl:for-each select="key('tag', /shop/item/@tag)"><xsl:value-of select="."/>,</xsl:for-each></two-definitions-set>
      <first><xsl:value-of select="key('cat', 'a')[1]"/>|<xsl:value-of select="key('cat', 'a')[last()]"/>|<xsl:value-of select="key('cat', 'a')[2]"/></first>
      <name-from-node><xsl:value-of select="count(key(/shop/item[1]/@cat, 'a'))"/></name-from-node>
      <other-document>
        <xsl:for-each select="$other/shop">
          <xsl:for-each select="key('cat', 'a')"><xsl:value-of select="."/>,</xsl:for-each>
          <xsl:value-of select="count(key('cat', /shop/ref/@to))"/>
        </xsl:for-each>
      </other-document>
      <in-fragment>
        <xsl:for-each select="exsl:node-set($frag)/v">
          <xsl:value-of select="count(key('all', 'v'))"/>,
        </xsl:for-each>
      </in-fragment>
      <namespace-node><xsl:for-each select="/shop/x:note/namespace::x"><xsl:value-of select="count(key('cat', 'a'))"/></xsl:for-each></namespace-node>
      <same-value-twice><xsl:for-each select="key('both', 'a')"><xsl:value-of select="."/>,</xsl:for-each></same-value-twice>
      <recursive><xsl:value-of select="count(key('early', '1'))"/>/<xsl:value-of select="count(key('late', '3'))"/>/<xsl:value-of select="count(key('k:num', 7))"/>/<xsl:value-of select="count(key('both', 'a'))"/></recursive>
      <generated><xsl:value-of select="count(/shop/item[generate-id() = generate-id(key('cat', @cat)[1])])"/></generated>
    </out>
  </xsl:template>
</xsl:stylesheet>
