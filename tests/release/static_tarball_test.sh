#!/usr/bin/env bash
# The static build's tarball holds, in one folder named after it, the
# executable (statically linked, runs), the manual page, README.md with the
# pages of docs/ that it and the manual page point to, and LICENSES, which
# has the licence of every library linked in.
# Usage: static_tarball_test.sh TARBALL
set -uo pipefail
tarball=$1
if [ ! -f "$tarball" ]; then
  echo "no tarball at $tarball (\`make static\` builds it): skipped"
  exit 77
fi
failed=0
fail() { echo "FAIL: $*"; failed=1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
tar -xzf "$tarball" -C "$tmp" || { echo "FAIL: $tarball does not unpack"; exit 1; }
top="$tmp/$(basename "$tarball" .tar.gz)"

for f in quillon quillon.1 README.md docs/speed-ups.md LICENSES; do
  [ -f "$top/$f" ] || fail "$f is not in the tarball's folder $(basename "$top")/"
done
[ -x "$top/quillon" ] || fail "quillon is not executable"
grep -q "not a dynamic executable" <<< "$(ldd "$top/quillon" 2>&1)" ||
  fail "quillon is dynamically linked"
"$top/quillon" -h > "$tmp/help" || fail "quillon -h exited $?"
grep -q '^quillon -xsl <xsl file> -xml <xml file> -html <html file>$' "$tmp/help" ||
  fail "quillon -h printed no usage text"
# Each library linked in, by the words its licence section is found by.
for library in "libxml2" "libxslt" "ICU" "zlib" "liblzma" "libgcrypt" "libgpg-error" "glibc" "libstdc++" \
               "GNU LESSER GENERAL PUBLIC LICENSE" "GNU GENERAL PUBLIC LICENSE"; do
  grep -qF "$library" "$top/LICENSES" 2>/dev/null || fail "LICENSES says nothing of $library"
done
[ "$failed" -eq 0 ] && echo "$(basename "$tarball"): executable, manual page, README.md, docs/ and LICENSES"
exit "$failed"
