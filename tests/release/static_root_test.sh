#!/usr/bin/env bash
# The static executable, alone in an otherwise empty root directory where no
# library of the machine can be found, gives the same results as the normal
# build on the same files: exit status, console output and output file. The
# inputs cover each encoding quillon must read (UTF-8, UTF-16 both ways,
# ISO-8859-1, windows-1252) and the stylesheet writes ISO-8859-1.
#
# Usage: static_root_test.sh NORMAL_QUILLON STATIC_QUILLON
# Exits 77 (skipped) when there is no static executable or no way to change
# the root directory.
set -uo pipefail

normal=$1
static=$2
if [ ! -x "$static" ]; then
  echo "no static executable at $static (\`make static\` builds it): skipped"
  exit 77
fi
# Both runs get an empty environment.
if [ "$(id -u)" -eq 0 ]; then
  chroot=$(command -v chroot)
  in_root() { local root=$1; shift; env -i "$chroot" "$root" "$@"; }
elif unshare --user --map-root-user true 2>/dev/null; then
  unshare=$(command -v unshare)
  in_root() { local root=$1; shift; env -i "$unshare" --user --map-root-user --root="$root" --wd=/ "$@"; }
else
  echo "neither root nor user namespaces: cannot change the root directory: skipped"
  exit 77
fi

failed=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }

linkage=$(ldd "$static" 2>&1)
grep -q "not a dynamic executable" <<< "$linkage" ||
  fail "$static is dynamically linked: $(head -n 3 <<< "$linkage")"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fixtures="$tmp/fixtures"
mkdir -p "$fixtures"

# The stylesheet: ISO-8859-1 HTML with characters inside and outside
# Latin-1, an import, a local document() load, an EXSLT function, and
# generate-id(), whose form Debian's libxslt patches.
cat > "$fixtures/page.xsl" <<'XSL'
<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:str="http://exslt.org/strings" exclude-result-prefixes="str">
  <xsl:import href="common.xsl"/>
  <xsl:output method="html" encoding="ISO-8859-1"/>
  <xsl:template match="/">
    <html><head><title>Menu</title></head><body>
      <h1><xsl:value-of select="doc/@title"/></h1>
      <p id="{generate-id(doc)}"><xsl:value-of select="doc"/></p>
      <ul><xsl:for-each select="str:tokenize(doc, ' ')">
        <li><xsl:value-of select="."/></li></xsl:for-each></ul>
      <p>Übersicht – naïve “quotes” € 漢</p>
      <xsl:call-template name="footer"/>
    </body></html>
  </xsl:template>
</xsl:stylesheet>
XSL
cat > "$fixtures/common.xsl" <<'XSL'
<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:template name="footer">
    <p class="footer"><xsl:value-of select="document('footer.xml')/footer"/></p>
  </xsl:template>
</xsl:stylesheet>
XSL
printf '<?xml version="1.0" encoding="ISO-8859-1"?>\n<footer>\xa9 Caf\xe9 Orv</footer>\n' \
  > "$fixtures/footer.xml"

# The same text in each encoding: café, the euro sign, typographic quotes.
utf8_doc='<doc title="Café">café € “quoted” 漢字 𝄞</doc>'
printf '<?xml version="1.0" encoding="UTF-8"?>\n%s\n' "$utf8_doc" > "$fixtures/utf8.xml"
printf '<?xml version="1.0" encoding="UTF-16"?>\n%s\n' "$utf8_doc" |
  iconv -f UTF-8 -t UTF-16LE | { printf '\xff\xfe'; cat; } > "$fixtures/utf16le.xml"
printf '<?xml version="1.0" encoding="UTF-16"?>\n%s\n' "$utf8_doc" |
  iconv -f UTF-8 -t UTF-16BE | { printf '\xfe\xff'; cat; } > "$fixtures/utf16be.xml"
printf '<?xml version="1.0" encoding="ISO-8859-1"?>\n<doc title="Caf\xe9">caf\xe9 \xa3 \xbdkg \xff</doc>\n' \
  > "$fixtures/latin1.xml"
# 0x80 is the euro sign and 0x93/0x94 the quotes only in windows-1252: the
# XML library needs a converter of its own for them.
printf '<?xml version="1.0" encoding="windows-1252"?>\n<doc title="Caf\xe9">caf\xe9 \x80 \x93quoted\x94 \x85</doc>\n' \
  > "$fixtures/cp1252.xml"
# An external DTD with a default attribute and an entity from a local file.
printf '<!ATTLIST doc title CDATA "Caf\xc3\xa9 from the DTD">\n<!ENTITY menu SYSTEM "menu.ent">\n' \
  > "$fixtures/doc.dtd"
printf 'caf\xc3\xa9 &amp; cr\xc3\xa8me' > "$fixtures/menu.ent"
printf '<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE doc SYSTEM "doc.dtd">\n<doc>&menu;</doc>\n' \
  > "$fixtures/dtd.xml"
printf '<?xml version="1.0" encoding="UTF-8"?>\n<doc>caf\xc3\xa9 <unclosed></doc>\n' \
  > "$fixtures/broken.xml"

# name | expected exit status | arguments (relative names: both runs see the
# same ones)
cases=(
  "utf8|0|-xsl page.xsl -xml utf8.xml -html out.html"
  "utf16le|0|-xsl page.xsl -xml utf16le.xml -html out.html"
  "utf16be|0|-xsl page.xsl -xml utf16be.xml -html out.html"
  "latin1|0|-xsl page.xsl -xml latin1.xml -html out.html"
  "cp1252|0|-xsl page.xsl -xml cp1252.xml -html out.html"
  "dtd|0|-xsl page.xsl -xml dtd.xml -html out.html"
  # a failed run leaves no output file behind, in either build
  "broken|1|-xsl page.xsl -xml broken.xml -html out.html"
  "help|0|-h"
)

for row in "${cases[@]}"; do
  IFS='|' read -r name expected args <<< "$row"
  read -r -a argv <<< "$args"
  dir_n="$tmp/normal-$name"
  root="$tmp/root-$name"
  cp -r "$fixtures" "$dir_n"
  cp -r "$fixtures" "$root"
  cp "$static" "$root/quillon"

  (cd "$dir_n" && env -i "$normal" "${argv[@]}" > "$tmp/$name.normal.out" 2> "$tmp/$name.normal.err")
  status_n=$?
  in_root "$root" /quillon "${argv[@]}" > "$tmp/$name.static.out" 2> "$tmp/$name.static.err"
  status_s=$?

  before=$failed
  [ "$status_n" -eq "$expected" ] ||
    fail "$name: normal build exited $status_n, expected $expected"
  [ "$status_s" -eq "$status_n" ] ||
    fail "$name: static build exited $status_s, normal build $status_n"
  cmp -s "$tmp/$name.normal.out" "$tmp/$name.static.out" ||
    fail "$name: console output differs: $(diff "$tmp/$name.normal.out" "$tmp/$name.static.out" | head -n 5)"
  if [ -e "$dir_n/out.html" ] || [ -e "$root/out.html" ]; then
    cmp -s "$dir_n/out.html" "$root/out.html" ||
      fail "$name: output files differ: $(diff "$dir_n/out.html" "$root/out.html" 2>&1 | head -n 6)"
  fi
  if [ "$expected" -eq 0 ] && [ "$name" != help ]; then
    # é reached the ISO-8859-1 output as its one Latin-1 byte.
    LC_ALL=C grep -q $'caf\xe9' "$root/out.html" 2>/dev/null ||
      fail "$name: no ISO-8859-1 'café' in the static build's output"
  fi
  if [ "$failed" -ne "$before" ]; then
    echo "--- $name: stderr of the normal build"; cat "$tmp/$name.normal.err"
    echo "--- $name: stderr of the static build"; cat "$tmp/$name.static.err"
  else
    echo "ok: $name"
  fi
done

# The release program leaves its documents to the system at the end, unless
# QUILLON_FREE_AT_EXIT=1; the timing report shows whether it freed them.
timed=$(cd "$tmp" && QUILLON_TIMING=1 "$static" -xsl "$fixtures/page.xsl" -xml "$fixtures/utf8.xml" \
  -html "$tmp/timed.html" 2>&1 >/dev/null)
grep -q "quillon: free: left to the system" <<< "$timed" ||
  fail "the static build freed its documents at the end"
timed=$(cd "$tmp" && QUILLON_TIMING=1 QUILLON_FREE_AT_EXIT=1 "$static" -xsl "$fixtures/page.xsl" \
  -xml "$fixtures/utf8.xml" -html "$tmp/timed.html" 2>&1 >/dev/null)
grep -q "quillon: free: [0-9.]* ms" <<< "$timed" ||
  fail "QUILLON_FREE_AT_EXIT=1 did not free the documents"

echo "static executable in an empty root: $failed failure(s)"
[ "$failed" -eq 0 ]
