#!/usr/bin/env bash
# A batch conversion as users run one: 200 documents (DocBook articles
# through Debian's html/docbook.xsl, and data pages), one run each, four at
# a time with xargs -P 4, every page byte-identical to xsltproc's and no run
# failing.
#
#   tests/batch_test.sh <quillon> <xsltproc> <source root>
#
# Exits 77 (skipped) when quillon is missing: the release program exists
# only after `make static`.
set -uo pipefail

quillon=$(realpath -m "$1")
xsltproc=$2
root=$3
docbook=/usr/share/xml/docbook/stylesheet/docbook-xsl/html/docbook.xsl

[ -x "$quillon" ] || { echo "no program at $quillon (\`make static\` builds it): skipped"; exit 77; }
command -v "$xsltproc" >/dev/null || { echo "no $xsltproc to compare with: skipped"; exit 77; }
[ -f "$docbook" ] || { echo "no $docbook (package docbook-xsl): skipped"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$root/bench/gen_batch.py" "$work/docs" --count 100 || exit 1
mkdir -p "$work/quillon" "$work/xsltproc"

failed=0
for kind in "article $docbook" "data $root/bench/tiny.xsl"; do
  name=${kind%% *}
  xsl=${kind#* }
  seq 0 99 | sed "s/^/$name-/" | xargs -P 4 -I{} \
    "$quillon" -xsl "$xsl" -xml "$work/docs/{}.xml" -html "$work/quillon/{}.html" \
    >/dev/null 2>"$work/quillon-$name.log" ||
    { echo "FAILED: a quillon run on the $name documents"; tail -n 5 "$work/quillon-$name.log"; failed=1; }
  seq 0 99 | sed "s/^/$name-/" | xargs -P 4 -I{} \
    "$xsltproc" --nonet -o "$work/xsltproc/{}.html" "$xsl" "$work/docs/{}.xml" \
    2>"$work/xsltproc-$name.log" ||
    { echo "FAILED: an xsltproc run on the $name documents"; failed=1; }
done
pages=$(find "$work/quillon" -name '*.html' | wc -l)
[ "$pages" -eq 200 ] || { echo "FAILED: $pages pages of 200"; failed=1; }
diff -r "$work/xsltproc" "$work/quillon" >"$work/diff" ||
  { echo "FAILED: pages differ from xsltproc's:"; head -n 20 "$work/diff"; failed=1; }
[ $failed = 0 ] && echo "200 pages, as xsltproc's"
exit $failed
