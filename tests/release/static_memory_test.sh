#!/usr/bin/env bash
# The static program and its plain twin under a limit on the address space
# (ulimit -v): a run writes its page or fails with a quillon: line and writes
# nothing; neither dies of a signal.
#
#   start-up  every limit at which the kernel can load the program (a few MB
#             above its own size) up to where the ordinary build runs: the
#             allocator once needed 32 MB before main and died without a word
#   sort      a sort of 300,000 nodes (with key() and translate()), from a
#             limit where the input does not fit up to the first that lets
#             the run through: C++'s operator new once aborted instead of
#             throwing, a failed one in quillon's sort crossed libxslt's C
#             code, and libxslt's sort and libxml2's XPath evaluation used
#             objects they had failed to make
#
# Usage: static_memory_test.sh NORMAL_QUILLON STATIC_QUILLON PLAIN_QUILLON
# Exits 77 (skipped) when there is no static program.
set -uo pipefail

normal=$(realpath -m "$1")
static=$(realpath -m "$2")
plain=$(realpath -m "$3")
if [ ! -x "$static" ] || [ ! -x "$plain" ]; then
  echo "no static program at $static and $plain (\`make static\` builds them): skipped"
  exit 77
fi

failed=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 1

# Besides the sort, key() on a node-set and translate(), which quillon
# answers itself.
cat > sort.xsl <<'XSL'
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html"/>
  <xsl:key name="k" match="r" use="name"/>
  <xsl:template match="/records">
    <ol><xsl:for-each select="r"><xsl:sort select="price" data-type="number"/>
      <li><xsl:value-of select="translate(name, 'n', 'N')"/>
        <xsl:value-of select="count(key('k', name | price))"/></li></xsl:for-each></ol>
    <ol><xsl:for-each select="r"><xsl:sort select="name"/>
      <li><xsl:value-of select="@id"/></li></xsl:for-each></ol>
  </xsl:template>
</xsl:stylesheet>
XSL
# 50,000 records of six nodes each.
awk 'BEGIN { print "<records>"
             for (i = 1; i <= 50000; i++)
               printf "<r id=\"r%d\"><name>n%d</name><price>%d.5</price></r>\n", i, i * 7919 % 50000, i * 104729 % 99991
             print "</records>" }' > sort.xml
echo '<records><r id="r1"><name>n</name><price>1</price></r></records>' > tiny.xml

# run PROGRAM KB INPUT: runs PROGRAM on INPUT under ulimit -v KB (0: none);
# sets status, err (its standard error) and page (the output, or "none").
run() {
  rm -f out.html
  (
    [ "$2" -eq 0 ] || ulimit -v "$2"
    exec "$1" -xsl sort.xsl -xml "$3" -html out.html > stdout 2> stderr
  ) 2> /dev/null
  status=$?
  err=$(tail -c 300 stderr)
  if [ -f out.html ]; then page=$(md5sum < out.html); else page=none; fi
}

# check NAME PROGRAM KB EXPECTED_PAGE: a success with the expected page, or a
# failure that says why and leaves no page.
check() {
  case $status in
    0) [ "$page" = "$4" ] || fail "$1: $2 under ulimit -v $3 wrote another page" ;;
    # the set-up of the libraries says so on standard output
    1) grep -q '^quillon: ' stderr || grep -q '^Unable To Create' stdout ||
         fail "$1: $2 under ulimit -v $3 failed without a reason: $err"
       [ "$page" = none ] || fail "$1: $2 under ulimit -v $3 failed but left a page" ;;
    *) fail "$1: $2 under ulimit -v $3 ended with status $status: $err" ;;
  esac
}

# Start-up: from a few MB above the program's size up to where the ordinary
# build starts (below that the ordinary build cannot start either).
run "$normal" 0 tiny.xml
tiny_page=$page
size_kb=$(( $(stat -c %s "$static") / 1024 ))
for program in "$static" "$plain"; do
  for ((kb = size_kb + 4000; kb <= 80000; kb += 4000)); do
    run "$program" "$kb" tiny.xml
    check start-up "$program" "$kb" "$tiny_page"
  done
done

# The sort, up to the first limit that lets it through.
run "$normal" 0 sort.xml
sort_page=$page
[ "$status" -eq 0 ] || fail "sort: the ordinary build failed without a limit: $err"
for program in "$static" "$plain"; do
  for ((kb = 60000; kb <= 400000; kb += 8000)); do
    run "$program" "$kb" sort.xml
    check sort "$program" "$kb" "$sort_page"
    [ "$status" -ne 0 ] || break
  done
  [ "$status" -eq 0 ] || fail "sort: $program did not get through under ulimit -v $kb"
done

echo "static programs under ulimit -v: $failed failure(s)"
[ "$failed" -eq 0 ]
