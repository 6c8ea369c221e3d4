#!/usr/bin/env bash
# The Debian package that `make package` built holds the static executable
# and the manual page, depends on nothing, and its executable runs once
# unpacked.
# Usage: deb_package_test.sh STATIC_BUILD_DIR
set -uo pipefail
dir=$1
deb=$(ls "$dir"/quillon_*.deb 2>/dev/null | head -n 1)
if [ -z "$deb" ]; then
  echo "no Debian package in $dir (\`make package\` builds it): skipped"
  exit 77
fi
failed=0
fail() { echo "FAIL: $*"; failed=1; }

listing=$(dpkg-deb -c "$deb")
for f in ./usr/bin/quillon ./usr/share/man/man1/quillon.1; do
  grep -q " $f\$" <<< "$listing" || fail "$f is not in $deb"
done
depends=$(dpkg-deb -f "$deb" Depends)
[ -z "$depends" ] || fail "the package depends on: $depends"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
dpkg-deb -x "$deb" "$tmp"
linkage=$(ldd "$tmp/usr/bin/quillon" 2>&1)
grep -q "not a dynamic executable" <<< "$linkage" ||
  fail "usr/bin/quillon is dynamically linked"
out=$("$tmp/usr/bin/quillon" -h)
status=$?
[ "$status" -eq 0 ] || fail "usr/bin/quillon -h exited $status"
grep -q '^quillon -xsl <xsl file> -xml <xml file> -html <html file>$' <<< "$out" ||
  fail "usr/bin/quillon -h printed no usage text: $out"
[ "$failed" -eq 0 ] && echo "$(basename "$deb"): contents and unpacked executable as expected"
exit "$failed"
