#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, and only those
# that are missing. Extra packages may be named as arguments.
set -euo pipefail

# locales: the string tests check that case folding ignores a single-byte
# locale, which is generated below.
packages=(cmake make g++ pkg-config libxml2-dev libxslt1-dev libgtest-dev
          libbenchmark-dev xsltproc groff-base valgrind locales "$@")

sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq "${missing[@]}"
fi

# One Latin-1 locale; the test that needs it skips when there is none, so a
# failure here stops nothing.
if ! locale -a 2>/dev/null | grep -qix 'en_US\.iso88591'; then
  echo "generating the locale en_US.ISO-8859-1"
  $sudo localedef -i en_US -f ISO-8859-1 en_US.ISO-8859-1 || true
fi
