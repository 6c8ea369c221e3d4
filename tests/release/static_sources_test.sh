#!/usr/bin/env bash
# The static program was built from the sources of the libraries that the
# installed xsltproc, the reference, runs on: the Debian versions that its
# --version names are those of the packages holding xsltproc's libxml2 and
# libxslt. They differ once a security update has reached the machine but
# not the static program, whose tests would then hold it against another
# library than its own.
#
# Usage: static_sources_test.sh STATIC_QUILLON
# Exits 77 (skipped) when there is no static program or no xsltproc.
set -uo pipefail

static=$1
[ -x "$static" ] || { echo "no static program at $static (\`make static\` builds it): skipped"; exit 77; }
xsltproc=$(command -v xsltproc) || { echo "no xsltproc to compare with: skipped"; exit 77; }

versions=$("$static" --version 2>&1 >/dev/null | sed -n 2p)
failed=0
for lib in libxml2 libxslt; do
  built=$(sed -n "s/^\\(.*, \\)\\{0,1\\}$lib \\([^ ,]*\\).*/\\2/p" <<<"$versions")
  # The package that holds the library the dynamic loader gives xsltproc.
  path=$(ldd "$xsltproc" | sed -n "s/^[[:space:]]*$lib\\.so\\.[0-9]* => \\([^ ]*\\).*/\\1/p")
  package=$( { [ -n "$path" ] && dpkg-query -S "$(realpath "$path")"; } 2>/dev/null |
            sed -n '1s/^\([^:]*\):.*/\1/p')
  if [ -z "$package" ]; then
    echo "FAILED: xsltproc's $lib (${path:-not found}) is in no Debian package"
    failed=1
    continue
  fi
  installed=$(dpkg-query -W -f='${source:Version}' "$package")
  if [ "$built" != "$installed" ]; then
    echo "FAILED: the static program was built from $lib ${built:-(no Debian version)}, but" \
         "xsltproc runs on $installed (package $package): \`make static\` builds it again"
    failed=1
  else
    echo "$lib $built, as xsltproc's"
  fi
done
exit $failed
