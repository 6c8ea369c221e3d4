#!/usr/bin/env bash
# quillon writes and reads documents in encodings other than UTF-8 as
# xsltproc does, byte for byte: the static program converts through ICU
# (patches/libxml2-icu-unmappable.patch), Debian's libxml2 through glibc's
# iconv. Every output encoding of the table is written in each method
# (html, xml, text) with characters it can and cannot represent, in text and
# in an attribute; a character it cannot represent becomes a character
# reference, and the text is long enough to cross the blocks the converter
# works in, with references at their ends. Every input encoding is read from
# a document longer than the parser's first read.
#
# Usage: encodings_test.sh QUILLON [empty-root]
# With "empty-root" the program runs alone in an otherwise empty root
# directory, as the static program must (no gconv modules there), when the
# user may change the root (root, or user namespaces); otherwise in place.
# Exits 77 (skipped) when there is no such program or no xsltproc.
set -uo pipefail

where=${2:-in-place}
# shellcheck source=tests/release/with_reference.sh
. "$(dirname "$0")/with_reference.sh"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
root=$tmp/root
mkdir -p "$root/work"
cp "$quillon" "$root/quillon"

# run_quillon ARGS...: runs the program in $root/work, with names relative to it.
run_quillon() { (cd "$root/work" && env -i "$root/quillon" "$@"); }
if [ "$where" = empty-root ]; then
  unshare=$(command -v unshare)
  if [ "$(id -u)" -eq 0 ]; then
    run_quillon() { env -i "$unshare" --root="$root" --wd=/work /quillon "$@"; }
  elif unshare --user --map-root-user true 2>/dev/null; then
    run_quillon() { env -i "$unshare" --user --map-root-user --root="$root" --wd=/work /quillon "$@"; }
  else
    echo "neither root nor user namespaces: the program runs in place"
  fi
fi

failed=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }

# compare NAME XSL XML: the program and xsltproc on the same files in
# $root/work must agree on the exit status and the output bytes.
compare() {
  local name=$1 xsl=$2 xml=$3 status_q status_x
  rm -f "$root/work/q.out" "$tmp/x.out"
  run_quillon -xsl "$xsl" -xml "$xml" -html q.out > "$tmp/q.log" 2>&1
  status_q=$?
  (cd "$root/work" && "$xsltproc" -o "$tmp/x.out" "$xsl" "$xml") > "$tmp/x.log" 2>&1
  status_x=$?
  # quillon fails with 1 where xsltproc has a status of its own per failure.
  if [ "$status_x" -eq 0 ] && [ "$status_q" -ne 0 ]; then
    fail "$name: quillon exited $status_q, xsltproc 0: $(tail -n 3 "$tmp/q.log")"
  elif [ "$status_x" -ne 0 ] && [ "$status_q" -eq 0 ]; then
    fail "$name: quillon exited 0, xsltproc $status_x: $(tail -n 3 "$tmp/x.log")"
  elif [ "$status_x" -eq 0 ] && ! cmp -s "$root/work/q.out" "$tmp/x.out"; then
    fail "$name: the output differs from xsltproc's; first differing bytes:"
    cmp "$root/work/q.out" "$tmp/x.out" | head -n 1
    cmp -l "$root/work/q.out" "$tmp/x.out" 2>/dev/null | head -n 8
  else
    echo "ok: $name"
  fi
}

# The input of the output table, in UTF-8: Cyrillic, Japanese, the euro
# sign, é, a soft hyphen (default-ignorable, which ICU would drop), an emoji
# outside the BMP, and a long run of Japanese and euro signs so that the
# converter's blocks end inside a shifted run and beside a reference.
{
  printf '<?xml version="1.0" encoding="UTF-8"?>\n'
  printf '<doc><short>abc Привет 日本語 € é \xc2\xad 😀 x</short><long>'
  for _ in $(seq 1500); do printf '日本€語 '; done
  printf '</long></doc>\n'
} > "$root/work/chars.xml"

# output encoding | methods
outputs=(
  "KOI8-R|html xml text"
  "Shift_JIS|html xml text"
  "windows-1252|html xml text"
  "EUC-JP|html xml text"
  "ISO-8859-2|html xml text"
  "ISO-8859-7|html xml text"
  "ISO-8859-15|html xml text"
  "Big5|html xml text"
  "GB2312|html xml text"
  "ISO-2022-JP|html xml text"
  "ISO-8859-1|html xml text"
  "US-ASCII|xml text"
  # names that only glibc knows, for tables that ICU has
  "MS-ANSI|xml"
  "BIG-FIVE|xml"
  "LATIN7|xml"
  "ANSI_X3.4|xml"
  "UCS-4BE|xml"
  "CP1081|xml"
)
for row in "${outputs[@]}"; do
  IFS='|' read -r encoding methods <<< "$row"
  for method in $methods; do
    xsl="out-$encoding-$method.xsl"
    if [ "$method" = text ]; then
      body='<xsl:value-of select="doc/short"/><xsl:text>&#10;</xsl:text><xsl:value-of select="doc/long"/><xsl:value-of select="doc/short"/>'
    else
      body='<html><body><p title="{doc/short}"><xsl:value-of select="doc/short"/></p><p title="{doc/long}">x<xsl:value-of select="doc/long"/></p><p>日本<xsl:value-of select="doc/short"/></p></body></html>'
    fi
    cat > "$root/work/$xsl" <<XSL
<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="$method" encoding="$encoding"/>
  <xsl:template match="/">$body</xsl:template>
</xsl:stylesheet>
XSL
    compare "write $encoding ($method)" "$xsl" chars.xml
  done
done

# The input table: a document in each encoding, with text that the
# encoding represents (converted by glibc's iconv, the reference's own
# converter) in an attribute and in content longer than the parser's first
# read, and a character reference for what it cannot. It is copied into
# UTF-8.
cat > "$root/work/copy.xsl" <<'XSL'
<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="xml" encoding="UTF-8"/>
  <xsl:template match="/"><xsl:copy-of select="."/></xsl:template>
</xsl:stylesheet>
XSL
# input encoding | text it represents
inputs=(
  "KOI8-R|Привет, мир! Съешь же ещё"
  "Shift_JIS|日本語のテキスト、カタカナ ﾊﾝｶｸ"
  "windows-1252|café € “quoted” – Œuvre"
  "EUC-JP|日本語のテキスト、カタカナ"
  "ISO-8859-2|Žluťoučký kůň úpěl"
  "ISO-8859-7|Καλημέρα κόσμε"
  "ISO-8859-15|€ œ Ž café"
  "Big5|中文繁體字測試"
  "GB2312|中文简体字测试"
  "ISO-2022-JP|日本語のテキスト abc カタカナ"
  "MS-CYRL|Привет, мир"
  "LATIN7|Ąčęėįšųūž"
)
for row in "${inputs[@]}"; do
  IFS='|' read -r encoding text <<< "$row"
  xml="in-$encoding.xml"
  {
    printf '<?xml version="1.0" encoding="%s"?>\n<doc a="%s">' "$encoding" "$text"
    for i in $(seq 400); do printf '%s %d &#x1F600;\n' "$text" "$i"; done
    printf '</doc>\n'
  } | iconv -f UTF-8 -t "$encoding" > "$root/work/$xml" ||
    { fail "iconv cannot write $encoding"; continue; }
  compare "read $encoding" copy.xsl "$xml"
done

echo "encodings against xsltproc: $failed failure(s)"
[ "$failed" -eq 0 ]
