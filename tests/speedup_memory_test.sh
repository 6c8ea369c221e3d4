#!/usr/bin/env bash
# The speed-ups' memory is bounded by the documents, not by how deeply a
# stylesheet nests: under a limit of address space that xsltproc keeps well
# within, quillon must give xsltproc's outcome (the same bytes, or a refusal
# for both), never run out of memory. The cases are small stylesheets with
# deeply nested key() calls, steps and brackets, past libxml2's depth limit
# and within it.
#
#   tests/speedup_memory_test.sh <quillon> <xsltproc>
set -uo pipefail

quillon=$(realpath -m "$1")
xsltproc=$2
[ -x "$quillon" ] || { echo "no program at $quillon: skipped"; exit 77; }
command -v "$xsltproc" >/dev/null || { echo "no $xsltproc to compare with: skipped"; exit 77; }
command -v python3 >/dev/null || { echo "no python3 to write the cases: skipped"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
python3 - <<'PY'
head = ('<?xml version="1.0"?>\n<xsl:stylesheet version="1.0" '
        'xmlns:xsl="http://www.w3.org/1999/XSL/Transform">\n<xsl:output method="text"/>\n'
        '<xsl:key name="k" match="a" use="@k"/>\n')
cases = {
    'keys-400': "key('k', " * 400 + "'1'" + ')[1]' * 400,
    'keys-16000': "key('k', " * 16000 + "'1'" + ')[1]' * 16000,
    'steps-400': '//a[true() or ' * 400 + '@k' + ']' * 400,
    'steps-16000': '//a[true() or ' * 16000 + '@k' + ']' * 16000,
    'preceding-16000': 'preceding::a[true() or ' * 16000 + '@k' + ']' * 16000,
    'brackets-100000': '(' * 100000 + '//a' + ')' * 100000,
}
for name, expression in cases.items():
    with open(name + '.xsl', 'w') as f:
        f.write(head + '<xsl:template match="/"><xsl:value-of select="count(' + expression +
                ')"/></xsl:template>\n</xsl:stylesheet>\n')
with open('doc.xml', 'w') as f:
    f.write('<a><a/><a k="1"/></a>')
PY

failed=0
for xsl in *.xsl; do
  (ulimit -v 400000; timeout 120 "$xsltproc" -o x.out "$xsl" doc.xml >/dev/null 2>&1)
  x_status=$?
  (ulimit -v 400000; timeout 120 "$quillon" -xsl "$xsl" -xml doc.xml -html q.out >q.log 2>&1)
  q_status=$?
  if grep -q "out of memory" q.log; then
    echo "OUT OF MEMORY: $xsl"; failed=$((failed + 1))
  elif [ "$q_status" -eq 0 ] && [ "$x_status" -eq 0 ]; then
    cmp -s q.out x.out || { echo "DIFFERS: $xsl"; failed=$((failed + 1)); }
  elif [ "$q_status" -eq 0 ] || [ "$x_status" -eq 0 ]; then
    echo "quillon exits $q_status, xsltproc $x_status: $xsl"; tail -n 3 q.log; failed=$((failed + 1))
  fi
  rm -f q.out x.out
done
echo "$failed of $(ls ./*.xsl | wc -l) cases failed"
[ "$failed" -eq 0 ]
