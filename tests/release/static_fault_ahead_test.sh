#!/usr/bin/env bash
# The static program's thread that faults the libraries' memory in ahead of
# them (engine/FaultAhead.cpp): on a document of 4 MB or more it runs and
# says so in QUILLON_TIMING's report, and the page is xsltproc's to the byte,
# with it and without it; it stays off on a small document, under a limit on
# the address space (ulimit -v) and with QUILLON_FAULT_ON_TOUCH=1.
#
# Usage: static_fault_ahead_test.sh STATIC_QUILLON
# Exits 77 (skipped) when there is no static program or no xsltproc.
set -uo pipefail

# shellcheck source=tests/release/with_reference.sh
. "$(dirname "$0")/with_reference.sh"
static=$(realpath -m "$quillon")

failed=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 1

# Blocks made, grown and freed while the pages are faulted in: a sort, a key,
# strings built and thrown away, a tree in a variable.
cat > page.xsl <<'XSL'
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:key name="by-cat" match="item" use="@cat"/>
  <xsl:template match="/items">
    <xsl:variable name="rows">
      <xsl:for-each select="item[@cat != 'toys']">
        <xsl:sort select="price" data-type="number"/>
        <tr id="{@id}"><td><xsl:value-of select="concat(name, ' / ', @cat)"/></td>
          <td><xsl:value-of select="count(key('by-cat', @cat))"/></td></tr>
      </xsl:for-each>
    </xsl:variable>
    <html><body><table><xsl:copy-of select="$rows"/></table>
      <p><xsl:value-of select="translate(string(item[last()]/name), 'ae', 'AE')"/></p></body></html>
  </xsl:template>
</xsl:stylesheet>
XSL
# rows N: a table of N items, about 100 bytes each.
rows() {
  awk -v n="$1" 'BEGIN { split("toys garden tools books", cat, " "); print "<items>"
    for (i = 1; i <= n; i++)
      printf "<item id=\"i%07d\" cat=\"%s\"><name>name %d of the table</name><price>%d.%02d</price></item>\n",
             i, cat[i % 4 + 1], i * 7919 % 100003, i * 104729 % 997, i % 100
    print "</items>" }'
}
rows 60000 > big.xml
rows 200 > small.xml
[ "$(stat -c %s big.xml)" -ge $((4 * 1024 * 1024)) ] || fail "big.xml is below 4 MB"

# run NAME XML [VARIABLE=VALUE...] [-- ULIMIT_KB]: runs the static program
# with QUILLON_TIMING=1, checks its page against xsltproc's and sets pages
# (what it reported faulting ahead, or "none").
run() {
  local name=$1 xml=$2
  shift 2
  local limit=0 settings=()
  while [ $# -gt 0 ]; do
    if [ "$1" = -- ]; then limit=$2; shift 2; else settings+=("$1"); shift; fi
  done
  rm -f out.html
  (
    [ "$limit" -eq 0 ] || ulimit -v "$limit"
    exec env QUILLON_TIMING=1 "${settings[@]}" "$static" -xsl page.xsl -xml "$xml" -html out.html
  ) > stdout 2> stderr
  local status=$?
  [ "$status" -eq 0 ] || fail "$name: status $status: $(tail -c 300 stderr)"
  [ -f "expected-$xml.html" ] || "$xsltproc" -o "expected-$xml.html" page.xsl "$xml"
  cmp -s out.html "expected-$xml.html" || fail "$name: the page differs from xsltproc's"
  pages=$(sed -n 's/^quillon: pages faulted ahead: \([0-9]*\) .*/\1/p' stderr)
  [ -n "$pages" ] || pages=none
}

run "4 MB or more" big.xml
[ "$pages" != none ] && [ "$pages" -gt 0 ] || fail "4 MB or more: no pages faulted ahead ($pages)"
run "switched off" big.xml QUILLON_FAULT_ON_TOUCH=1
[ "$pages" = none ] || fail "switched off: $pages pages faulted ahead"
run "small document" small.xml
[ "$pages" = none ] || fail "small document: $pages pages faulted ahead"
# Far more than the run needs, yet a limit all the same.
run "ulimit -v" big.xml -- 8000000
[ "$pages" = none ] || fail "ulimit -v: $pages pages faulted ahead"

echo "faulting ahead in the static program: $failed failure(s)"
[ "$failed" -eq 0 ]
