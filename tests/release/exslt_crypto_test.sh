#!/usr/bin/env bash
# EXSLT's crypto functions are there and answer as xsltproc's: each is
# available, and each gives xsltproc's bytes on a table of arguments (empty,
# ASCII, non-ASCII, long), rc4_decrypt undoing rc4_encrypt included, or
# fails where xsltproc fails.
#
# Usage: exslt_crypto_test.sh QUILLON
# Exits 77 (skipped) when there is no such program or no xsltproc.
set -uo pipefail

# shellcheck source=tests/release/with_reference.sh
. "$(dirname "$0")/with_reference.sh"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }

long=$(printf 'abcdefghij%.0s' $(seq 200))
cat > "$tmp/doc.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<doc><s></s><s>abc</s><s>é日本😀</s><s>$long</s></doc>
XML

# one line per case: name | the <s> elements | XPath expression, evaluated
# for each of them as "."
cases=(
  "function-available|doc/s[1]|concat(function-available('crypto:md4'), function-available('crypto:md5'), function-available('crypto:sha1'), function-available('crypto:rc4_encrypt'), function-available('crypto:rc4_decrypt'))"
  "md4|doc/s|crypto:md4(.)"
  "md5|doc/s|crypto:md5(.)"
  "sha1|doc/s|crypto:sha1(.)"
  "rc4_encrypt|doc/s[string()]|crypto:rc4_encrypt('secret key', .)"
  "rc4_decrypt|doc/s[string()]|crypto:rc4_decrypt('secret key', crypto:rc4_encrypt('secret key', .))"
  # libexslt returns no value for an empty text: the run fails in both
  "rc4_encrypt of nothing|doc/s[1]|crypto:rc4_encrypt('secret key', .)"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name nodes expression <<< "$row"
  cat > "$tmp/case.xsl" <<XSL
<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:crypto="http://exslt.org/crypto" extension-element-prefixes="crypto">
  <xsl:output method="text" encoding="UTF-8"/>
  <xsl:template match="/">
    <xsl:for-each select="$nodes">[<xsl:value-of select="$expression"/>]
</xsl:for-each>
  </xsl:template>
</xsl:stylesheet>
XSL
  rm -f "$tmp/q.out" "$tmp/x.out"
  "$quillon" -xsl "$tmp/case.xsl" -xml "$tmp/doc.xml" -html "$tmp/q.out" > "$tmp/q.log" 2>&1
  status_q=$?
  "$xsltproc" -o "$tmp/x.out" "$tmp/case.xsl" "$tmp/doc.xml" > "$tmp/x.log" 2>&1
  status_x=$?
  if [ "$status_x" -eq 0 ] && [ "$status_q" -ne 0 ]; then
    fail "$name: quillon failed where xsltproc did not: $(tail -n 3 "$tmp/q.log")"
  elif [ "$status_x" -ne 0 ] && [ "$status_q" -eq 0 ]; then
    fail "$name: quillon succeeded where xsltproc failed: $(tail -n 3 "$tmp/x.log")"
  elif [ "$status_x" -eq 0 ] && ! cmp -s "$tmp/q.out" "$tmp/x.out"; then
    fail "$name: quillon wrote"; cat "$tmp/q.out"; echo "where xsltproc wrote"; cat "$tmp/x.out"
  elif [ "$name" = function-available ] && [ "$(head -n 1 "$tmp/q.out")" != "[truetruetruetruetrue]" ]; then
    fail "$name: not every crypto function is available: $(head -n 1 "$tmp/q.out")"
  else
    echo "ok: $name"
  fi
done

echo "EXSLT crypto functions against xsltproc: $failed failure(s)"
[ "$failed" -eq 0 ]
