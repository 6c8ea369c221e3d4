#!/usr/bin/env bash
# Runs quillon under valgrind on a successful and on failed transformations:
# each must exit as it does without valgrind, and valgrind must report no
# error and no leak (definite or possible).
#
#   tests/leak_check.sh <valgrind> <quillon> <examples folder>
#
# The valgrind given is the one the build found; an empty or missing one
# skips the test (77). valgrind's own error status is 99 here, not 1,
# because 1 is what a failed transformation returns.
set -uo pipefail

valgrind=$1
quillon=$2
examples=$3
if [ -z "$valgrind" ] || [ ! -x "$valgrind" ]; then
  echo "valgrind not found (scripts/install-deps.sh test installs it): skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/stop.xsl" <<'XSL'
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:template match="/"><out><xsl:message terminate="yes">stop</xsl:message></out></xsl:template>
</xsl:stylesheet>
XSL
cat >"$work/missing-doc.xsl" <<'XSL'
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:template match="/"><p><xsl:value-of select="count(document('missing.xml'))"/></p></xsl:template>
</xsl:stylesheet>
XSL
cat >"$work/xpath-error.xsl" <<'XSL'
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:template match="/"><xsl:if test="nosuch()"/><xsl:value-of select="$nosuch"/></xsl:template>
</xsl:stylesheet>
XSL
printf '<list><item>one</item><ite' >"$work/truncated.xml"

# what, expected status, stylesheet, input
cases=(
  "success|0|$examples/test.xsl|$examples/test.xml"
  "missing document() (a warning)|0|$work/missing-doc.xsl|$examples/test.xml"
  "terminating message|1|$work/stop.xsl|$examples/test.xml"
  "XPath error|1|$work/xpath-error.xsl|$examples/test.xml"
  "input not well-formed|1|$examples/test.xsl|$work/truncated.xml"
)

failed=0
for c in "${cases[@]}"; do
  IFS='|' read -r what expected xsl xml <<<"$c"
  log="$work/valgrind.log"
  "$valgrind" --quiet --leak-check=full --error-exitcode=99 --log-file="$log" \
    "$quillon" -xsl "$xsl" -xml "$xml" -html "$work/out.html" >/dev/null 2>&1
  status=$?
  if [ "$status" -ne "$expected" ] || [ -s "$log" ]; then
    echo "FAIL: $what: status $status (expected $expected)"
    cat "$log"
    failed=1
  else
    echo "ok: $what"
  fi
done
exit $failed
