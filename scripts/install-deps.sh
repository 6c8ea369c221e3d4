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
#
# The test and static sets also keep libxml2 and libxslt at one version each
# (the others build on what is installed, so that `make demo` never asks for
# root once its packages are there): the libraries,
# their development files (from which `make static` builds its own) and
# xsltproc, the reference, when it is installed or asked for. A package of
# these whose installed version is not the newest that the machine's package
# lists know is upgraded, after `apt-get update`; so is every one of them
# whenever a missing package makes us update anyway, or the machine has no
# lists at all. Otherwise nothing goes to the network: the check reads the
# local lists (apt-cache policy, about a third of a second).
set -euo pipefail

build=(cmake make g++ pkg-config libxml2-dev libxslt1-dev)
test=(libgtest-dev libbenchmark-dev xsltproc docbook-xsl docbook-xsl-ns groff-base valgrind locales)
static=(dpkg-dev autoconf automake libtool libicu-dev zlib1g-dev liblzma-dev libgcrypt20-dev libgpg-error-dev)
package=(dpkg-dev file lintian)
fuzz=(clang-14 libclang-rt-14-dev)

# The libraries that the builds compile against, the reference runs on and
# `make static` builds from: kept at one version each (see above).
libraries=(libxml2 libxml2-dev libxslt1.1 libxslt1-dev xsltproc)

[ $# -gt 0 ] || set -- build
packages=()
latin1=no
align=no
for word in "$@"; do
  case $word in
    build)   packages+=("${build[@]}") ;;
    test)    packages+=("${build[@]}" "${test[@]}"); latin1=yes; align=yes ;;
    static)  packages+=("${build[@]}" "${static[@]}"); align=yes ;;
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

# installed_version PACKAGE: its installed version, or nothing.
installed_version() {
  { dpkg-query -W -f='${Status} ${Version}' "$1" 2>/dev/null || true; } |
    sed -n 's/^install ok installed //p'
}

# The installed ones of the libraries, and those of them that are not at
# the version the package lists offer ("PACKAGE INSTALLED CANDIDATE" lines).
present=()
stale=()
if [ $align = yes ]; then
  for p in "${libraries[@]}"; do [ -z "$(installed_version "$p")" ] || present+=("$p"); done
  # Without package lists (a container image that removed them) every
  # installed version looks the newest: the lists are fetched first.
  eval "$(apt-config shell lists Dir::State::lists/d)"
  if [ ${#present[@]} -gt 0 ] && ! compgen -G "${lists:-/var/lib/apt/lists/}*_Packages*" >/dev/null; then
    stale+=("the libraries, if need be (no package lists tell whether they are the newest)")
  elif [ ${#present[@]} -gt 0 ]; then
    while read -r p installed candidate; do
      [ "$installed" = "$candidate" ] || [ "$candidate" = "(none)" ] ||
        stale+=("$p $installed, newest $candidate")
    done < <(LC_ALL=C apt-cache policy "${present[@]}" 2>/dev/null | awk '
      /^[^ ]/ { p = $1; sub(/:$/, "", p) }
      $1 == "Installed:" { i = $2 }
      $1 == "Candidate:" { print p, i, $2 }')
  fi
fi

if [ ${#missing[@]} -gt 0 ] || [ ${#stale[@]} -gt 0 ]; then
  # apt's own output goes to a log, shown only when it fails.
  log=$(mktemp "${TMPDIR:-/tmp}/install-deps.XXXXXX")
  trap 'rm -f "$log"' EXIT
  [ ${#missing[@]} -eq 0 ] || echo "installing: ${missing[*]}"
  for line in "${stale[@]}"; do echo "upgrading: $line"; done
  export DEBIAN_FRONTEND=noninteractive
  # Another apt run (an unattended upgrade, a second build) may hold dpkg's
  # lock for a while: wait for it rather than fail.
  apt=(apt-get -o DPkg::Lock::Timeout=600)
  [ -z "$sudo" ] || apt=("$sudo" "${apt[@]}")
  if ! { "${apt[@]}" update -qq &&
         { [ ${#missing[@]} -eq 0 ] || "${apt[@]}" install -y -qq "${missing[@]}"; } &&
         # The libraries that were installed before, to the newest the lists
         # now know, which the packages just installed may have needed.
         { [ ${#present[@]} -eq 0 ] ||
           "${apt[@]}" install -y -qq --only-upgrade "${present[@]}"; }; } > "$log" 2>&1; then
    tail -n 30 "$log" >&2
    if [ ${#missing[@]} -gt 0 ]; then
      echo "install-deps: apt-get could not install: ${missing[*]}" >&2
      exit 1
    fi
    # What is installed still builds: only the newest is out of reach.
    echo "install-deps: apt-get could not upgrade the libraries; going on with those installed" >&2
  fi
fi

# One version of each library: a development package, or xsltproc, that
# apt could not bring to the library's version (one held back, say) leaves
# `make static` building from other sources than the reference runs on.
if [ $align = yes ]; then
  for group in "libxml2 libxml2-dev" "libxslt1.1 libxslt1-dev xsltproc"; do
    versions=""
    for p in $group; do
      v=$(installed_version "$p")
      [ -z "$v" ] || versions="$versions $p $v"
    done
    # shellcheck disable=SC2086 # the pairs are words
    [ "$(printf '%s\n' $versions | sed -n 'n;p' | sort -u | wc -l)" -le 1 ] ||
      echo "install-deps: the versions differ:$versions; the static program and the" \
           "reference may run on different sources" >&2
  done
fi

# The Latin-1 locale of the test set. The test that needs it skips when
# there is none, so a failure here stops nothing.
if [ $latin1 = yes ] && ! locale -a 2>/dev/null | grep -qix 'en_US\.iso88591'; then
  echo "generating the locale en_US.ISO-8859-1"
  $sudo localedef -i en_US -f ISO-8859-1 en_US.ISO-8859-1 || true
fi
