<?xml version="1.0"?>
<!-- Every extension function the libraries register, asked for by name, and
     one call of each whose answer does not depend on the clock or chance. -->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:exsl="http://exslt.org/common"
    xmlns:math="http://exslt.org/math"
    xmlns:set="http://exslt.org/sets"
    xmlns:str="http://exslt.org/strings"
    xmlns:date="http://exslt.org/dates-and-times"
    xmlns:dyn="http://exslt.org/dynamic"
    xmlns:func="http://exslt.org/functions"
    xmlns:crypto="http://exslt.org/crypto"
    xmlns:saxon="http://icl.com/saxon"
    xmlns:libxslt="http://xmlsoft.org/XSLT/namespace"
    xmlns:xt="http://www.jclark.com/xt"
    xmlns:redirect="org.apache.xalan.xslt.extensions.Redirect"
    xmlns:my="urn:quillon-test"
    extension-element-prefixes="func"
    exclude-result-prefixes="exsl math set str date dyn func crypto saxon libxslt xt redirect my">
  <xsl:output method="text"/>

  <func:function name="my:twice">
    <xsl:param name="x"/>
    <func:result select="2 * $x"/>
  </func:function>

  <xsl:variable name="functions">
    exsl:node-set exsl:object-type
    math:min math:max math:highest math:lowest math:constant math:random math:abs math:sqrt
    math:power math:log math:sin math:cos math:tan math:asin math:acos math:atan math:atan2
    math:exp
    set:difference set:intersection set:distinct set:has-same-node set:leading set:trailing
    str:tokenize str:split str:encode-uri str:decode-uri str:padding str:align str:concat
    str:replace
    date:date-time date:date date:time date:year date:leap-year date:month-in-year
    date:month-name date:month-abbreviation date:week-in-year date:week-in-month
    date:day-in-year date:day-in-month date:day-of-week-in-month date:day-in-week
    date:day-name date:day-abbreviation date:hour-in-day date:minute-in-hour
    date:second-in-minute date:seconds date:add date:add-duration date:difference
    date:duration date:sum
    dyn:evaluate dyn:map
    crypto:md4 crypto:md5 crypto:sha1 crypto:rc4_encrypt crypto:rc4_decrypt
    saxon:expression saxon:eval saxon:evaluate saxon:line-number saxon:systemId
    saxon:node-set libxslt:node-set xt:node-set
    my:twice my:missing
    key document format-number current unparsed-entity-uri generate-id system-property
    element-available function-available translate id count sum string-length
    quillon-key-first no-such-function
  </xsl:variable>

  <xsl:variable name="elements">
    exsl:document func:function func:result saxon:output redirect:write xt:document
    libxslt:debug xsl:document xsl:value-of xsl:no-such-element
  </xsl:variable>

  <xsl:template match="/">
    <xsl:for-each select="str:tokenize(normalize-space($functions), ' ')">
      <xsl:value-of select="concat(., ' ', function-available(string(.)), '&#10;')"/>
    </xsl:for-each>
    <xsl:for-each select="str:tokenize(normalize-space($elements), ' ')">
      <xsl:value-of select="concat(., ' ', element-available(string(.)), '&#10;')"/>
    </xsl:for-each>
    <xsl:variable name="rtf"><a>1</a><a>2</a></xsl:variable>
    <xsl:variable name="n" select="/doc/n/@v"/>
    <xsl:variable name="w" select="/doc/w"/>
    <xsl:text>--- calls&#10;</xsl:text>
    <xsl:value-of select="count(exsl:node-set($rtf)/a)"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="exsl:object-type($n)"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="exsl:object-type(1)"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="math:min($n)"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="math:max($n)"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="count(math:highest($n))"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="count(math:lowest($n))"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="math:constant('PI', 10)"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="math:abs(-2.5)"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="math:sqrt(16)"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="math:power(2, 10)"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="math:log(1)"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="math:sin(0)"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="math:cos(0)"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="math:tan(0)"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="math:asin(0)"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="math:acos(1)"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="math:atan(0)"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="math:atan2(0, 1)"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="math:exp(0)"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="count(set:difference($w, $w[1]))"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="count(set:intersection($w, $w[2]))"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="count(set:distinct($w))"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="set:has-same-node($w, $w[3])"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="count(set:leading($w, $w[2]))"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="count(set:trailing($w, $w[2]))"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="count(str:tokenize('a,b;c', ',;'))"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="count(str:split('a, b, c', ', '))"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="str:encode-uri('a b/é?', true())"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="str:decode-uri('a%20b%C3%A9')"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="str:padding(5, 'ab')"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="str:align('x', '-----', 'center')"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="str:concat($w)"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="str:replace('aXbXc', 'X', '-')"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="date:date('2026-12-15T10:20:30Z')"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="date:time('2026-12-15T10:20:30Z')"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="date:year('2026-12-15')"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="date:leap-year('2024')"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="date:month-in-year('2026-12-15')"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="date:month-name('2026-12-15')"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="date:month-abbreviation('2026-12-15')"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="date:week-in-year('2026-12-15')"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="date:week-in-month('2026-12-15')"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="date:day-in-year('2026-12-15')"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="date:day-in-month('2026-12-15')"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="date:day-of-week-in-month('2026-12-15')"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="date:day-in-week('2026-12-15')"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="date:day-name('2026-12-15')"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="date:day-abbreviation('2026-12-15')"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="date:hour-in-day('2026-12-15T10:20:30')"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="date:minute-in-hour('2026-12-15T10:20:30')"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="date:second-in-minute('2026-12-15T10:20:30')"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="date:seconds('P1DT2H')"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="date:add('2026-12-15', 'P1M')"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="date:add-duration('P1D', 'PT12H')"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="date:difference('2026-01-01', '2026-12-15')"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="date:duration(90061)"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="date:sum(str:tokenize('P1D P2D', ' '))"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="dyn:evaluate('1 + 2')"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="count(dyn:map($w, 'string-length(.)'))"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="crypto:md4('abc')"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="crypto:md5('abc')"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="crypto:sha1('abc')"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="crypto:rc4_decrypt('key', crypto:rc4_encrypt('key', 'text'))"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="saxon:eval(saxon:expression('3 * 4'))"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="saxon:evaluate('5 - 1')"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="saxon:line-number($w[2])"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="count(saxon:node-set($rtf)/a)"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="count(libxslt:node-set($rtf)/a)"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="count(xt:node-set($rtf)/a)"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="my:twice(21)"/><xsl:text>&#10;</xsl:text>
  </xsl:template>
</xsl:stylesheet>
