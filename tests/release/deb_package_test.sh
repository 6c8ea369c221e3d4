#!/usr/bin/env bash
# The Debian package that `make package` built: the dynamically linked,
# stripped program with its compressed manual page, the copyright file, the
# changelog, and the README with the pages of docs/ that the manual page
# points to; a Depends computed from what the program links (libxml2
# and libxslt among it); the homepage; the unpacked program runs. lintian
# reports neither an error nor a warning, and its report is shown.
# Usage: deb_package_test.sh PACKAGE_BUILD_DIR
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
for f in ./usr/bin/quillon ./usr/share/man/man1/quillon.1.gz \
         ./usr/share/doc/quillon/copyright ./usr/share/doc/quillon/changelog.Debian.gz \
         ./usr/share/doc/quillon/README.md.gz ./usr/share/doc/quillon/docs/speed-ups.md.gz; do
  grep -q " $f\$" <<< "$listing" || fail "$f is not in $deb"
done
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libxml2 libxslt1.1; do
  grep -q "\\b$library\\b" <<< "$depends" || fail "Depends names no $library: $depends"
done
homepage=$(dpkg-deb -f "$deb" Homepage)
[ "$homepage" = "https://quillon.example.org/" ] || fail "Homepage is '$homepage'"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
dpkg-deb -x "$deb" "$tmp"
grep -q "libxslt.so" <<< "$(ldd "$tmp/usr/bin/quillon" 2>&1)" ||
  fail "usr/bin/quillon is not linked with the shared libxslt"
file "$tmp/usr/bin/quillon" | grep -q ", stripped" || fail "usr/bin/quillon is not stripped"
zcat "$tmp/usr/share/doc/quillon/README.md.gz" 2>/dev/null | head -n 1 | grep -q '^# quillon$' ||
  fail "usr/share/doc/quillon/README.md.gz is not quillon's README"
head -n 1 "$tmp/usr/share/doc/quillon/copyright" |
  grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' ||
  fail "the copyright file is not machine-readable"
out=$("$tmp/usr/bin/quillon" -h)
status=$?
[ "$status" -eq 0 ] || fail "usr/bin/quillon -h exited $status"
grep -q '^quillon -xsl <xsl file> -xml <xml file> -html <html file>$' <<< "$out" ||
  fail "usr/bin/quillon -h printed no usage text: $out"

if command -v lintian > /dev/null; then
  # lintian warns when run as root, as CI does; that line is no finding.
  report=$(lintian --fail-on error,warning --display-info "$deb" 2>&1)
  status=$?
  echo "lintian $(basename "$deb"): exit status $status"
  grep -v "running with root privileges" <<< "$report"
  [ "$status" -eq 0 ] || fail "lintian reports errors or warnings"
else
  fail "lintian is not installed (scripts/install-deps.sh package installs it)"
fi
[ "$failed" -eq 0 ] && echo "$(basename "$deb"): contents, Depends and lintian as expected"
exit "$failed"
