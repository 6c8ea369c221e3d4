#!/usr/bin/env bash
# Installs the Debian packages of the named sets, and only those that are
# missing:
#
#   scripts/install-deps.sh [SET|PACKAGE]...
#
#   build    compiler, CMake, libxml2 and libxslt: enough for the program
#            (the default when nothing is named)
#   test     build, plus GoogleTest, Google Benchmark, valgrind, xsltproc,
#            the DocBook 1 and 5 stylesheets (docbook-xsl, docbook-xsl-ns)
#            and groff for the test suite, and a Latin-1 locale (from
#            locales) for the test that case folding ignores the locale
#   static   build, plus what scripts/build-static-deps.sh and the static
#            link need (autotools, Debian's static ICU, zlib, liblzma,
#            and libgcrypt with libgpg-error for EXSLT's crypto functions)
#   package  build, plus dpkg's tools and lintian for the Debian package
#   fuzz     build, plus clang and its libFuzzer runtime
#
# Any other word is taken as the name of a Debian package.
set -euo pipefail

build=(cmake make g++ pkg-config libxml2-dev libxslt1-dev)
test=(libgtest-dev libbenchmark-dev xsltproc docbook-xsl docbook-xsl-ns groff-base valgrind locales)
static=(dpkg-dev autoconf automake libtool libicu-dev zlib1g-dev liblzma-dev libgcrypt20-dev libgpg-error-dev)
package=(dpkg-dev file lintian)
fuzz=(clang-14 libclang-rt-14-dev)

[ $# -gt 0 ] || set -- build
packages=()
latin1=no
for word in "$@"; do
  case $word in
    build)   packages+=("${build[@]}") ;;
    test)    packages+=("${build[@]}" "${test[@]}"); latin1=yes ;;
    static)  packages+=("${build[@]}" "${static[@]}") ;;
    package) packages+=("${build[@]}" "${package[@]}") ;;
    fuzz)    packages+=("${build[@]}" "${fuzz[@]}") ;;
    *)       packages+=("$word") ;;
  esac
done

sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
    [[ " ${missing[*]} " == *" $p "* ]] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  # apt's own output goes to a log, shown only when it fails.
  log=$(mktemp "${TMPDIR:-/tmp}/install-deps.XXXXXX")
  trap 'rm -f "$log"' EXIT
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # Another apt run (an unattended upgrade, a second build) may hold dpkg's
  # lock for a while: wait for it rather than fail.
  if ! { $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq &&
         $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq "${missing[@]}"; } > "$log" 2>&1; then
    tail -n 30 "$log" >&2
    echo "install-deps: apt-get could not install: ${missing[*]}" >&2
    exit 1
  fi
fi

# The Latin-1 locale of the test set. The test that needs it skips when
# there is none, so a failure here stops nothing.
if [ $latin1 = yes ] && ! locale -a 2>/dev/null | grep -qix 'en_US\.iso88591'; then
  echo "generating the locale en_US.ISO-8859-1"
  $sudo localedef -i en_US -f ISO-8859-1 en_US.ISO-8859-1 || true
fi
