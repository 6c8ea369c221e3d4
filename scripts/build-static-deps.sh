#!/usr/bin/env bash
# Builds static libxml2, libxslt and libexslt from Debian's own source packages
# into PREFIX (default build-static/deps), for the statically linked quillon.
#
# Debian ships no static libxslt or libexslt. Building them from the Debian
# source package, unpacked with dpkg-source so that Debian's patches apply,
# keeps the static program's output identical to the shared build's (Debian
# patches generate-id(), for one). Each package is taken at the version of the
# installed library, which xsltproc (the reference) runs on, when the archive
# still has it; the versions built from are written to PREFIX/source-versions
# ("libxml2 2.9.14+dfsg-1.3~deb12u6" a line), for the program's --version.
#
# libxml2 is built here too, rather than taken as Debian's libxml2.a, for two
# reasons. Debian's converts encodings with iconv first, and glibc's iconv in a
# static program loads the machine's gconv modules, and with them a second,
# possibly different, shared C library; ours converts with ICU alone, which is
# linked in. And ours leaves out the HTTP and FTP clients and module loading,
# which quillon does not use.
#
# The machine's package lists hold binary packages only, so the script writes
# its own deb-src sources into a private folder, derived from the machine's
# apt sources, and runs apt with that folder alone. Nothing outside PREFIX is
# changed. A finished build is kept: a second run with the same versions,
# the same script, patches and options returns at once.
#
#   scripts/build-static-deps.sh [--profile-generate DIR | --profile-use DIR] [PREFIX]
#
# The two options serve profile-guided optimisation (scripts/build-static.sh):
# --profile-generate compiles the libraries with counters, which a program
# linked with them adds to DIR when it ends; --profile-use compiles them with
# the profile in DIR. A profile is found by the object's path below PREFIX, so
# one made in one prefix serves another.
set -euo pipefail

profile_mode=""
case ${1:-} in
  --profile-generate|--profile-use)
    profile_mode=${1#--profile-}
    profile_dir=$(realpath -m "${2:?$1 needs a folder}")
    shift 2
    ;;
esac
prefix=$(mkdir -p "${1:-build-static/deps}" && cd "${1:-build-static/deps}" && pwd)
work="$prefix/work"
aptdir="$work/apt"
jobs=$(nproc 2>/dev/null || echo 2)

# The static program is optimised as a whole: -O3 rather than Debian's -O2,
# and objects that carry GCC's intermediate code, so that the final link can
# optimise across libxml2, libxslt and quillon (QUILLON_LTO in CMake). They
# are fat objects: a link without LTO uses their ordinary code. The counting
# build needs no LTO: the counters are placed before it would act. The
# profile's warnings stay out of configure's checks, which could take them
# for a missing feature.
case $profile_mode in
  generate) profile_cflags="-fprofile-generate=$profile_dir -fprofile-update=single" ;;
  use) profile_cflags="-fprofile-use=$profile_dir -fprofile-partial-training -Wno-missing-profile" ;;
  *) profile_cflags="" ;;
esac
[ -z "$profile_mode" ] || profile_cflags="$profile_cflags -fprofile-prefix-path=$prefix"
if [ "$profile_mode" = generate ]; then
  opt_cflags="-O3 $profile_cflags"
else
  opt_cflags="-O3 -flto=auto -ffat-lto-objects $profile_cflags"
fi

# The source package's version, which a binary-only rebuild of the library
# would add to.
version_of() { dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null || true; }
xml2_version=$(version_of libxml2)
xslt_version=$(version_of libxslt1.1)

# What a finished build depends on: the wanted versions and this script.
stamp_text="libxml2 ${xml2_version:-newest} libxslt ${xslt_version:-newest} $(sha256sum "$0" | cut -d' ' -f1)"
stamp_text="$stamp_text flags $opt_cflags"
patches=$(cd "$(dirname "$0")/../patches" && pwd)
stamp_text="$stamp_text patches $(cat "$patches"/*.patch | sha256sum | cut -d' ' -f1)"
stamp="$prefix/.built"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$stamp_text" ] &&
   [ -f "$prefix/lib/libxml2.a" ] && [ -f "$prefix/lib/libxslt.a" ] &&
   [ -f "$prefix/lib/libexslt.a" ] && [ -f "$prefix/lib/mimalloc.o" ] &&
   [ -f "$prefix/source-versions" ]; then
  echo "static libraries: cached in $prefix"
  exit 0
fi

rm -rf "$work" "$prefix/lib" "$prefix/include" "$prefix/share" "$prefix/source-versions" "$stamp"
mkdir -p "$aptdir/sources" "$aptdir/lists/partial" "$aptdir/cache/archives/partial" "$work/src"
log=$work/build.log
: > "$log"

# step NAME COMMAND...: runs one step of the build with its output appended
# to $log. A failing step stops the script, naming the step and showing the
# end of the log, before anything is installed as finished. Each step is one
# command: `set -e` does not reach into a command whose status is tested, so
# a group of commands would go on past its first failure.
step() {
  local name=$1 status=0
  shift
  echo "== $name: $*" >> "$log"
  "$@" >> "$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    {
      echo "build-static-deps: step '$name' failed (exit status $status); the end of $log:"
      tail -n 40 "$log"
    } >&2
    exit 1
  fi
}

# The C compiler is checked before minutes go into downloads: configure
# would find a broken one only after them.
check_compiler() {
  printf 'int main(void) { return 0; }\n' | ${CC:-cc} -x c - -o "$work/cc-check"
}
step "C compiler (${CC:-cc})" check_compiler


# deb-src twins of the machine's own entries: deb822 files keep their URIs,
# suites, components and Signed-By (continuation lines included); one-line
# entries keep their options.
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  awk '
    function flush() {
      if (is_deb && enabled && uris != "")
        printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n%s\n\n", uris, suites, comps, signed
      is_deb = 0; enabled = 1; uris = suites = comps = signed = ""; field = ""
    }
    BEGIN { flush() }
    /^[ \t]*#/ { next }
    /^[ \t]*$/ { flush(); next }
    /^[ \t]/ { if (field == "signed-by") signed = signed "\n" $0; next }
    {
      name = tolower(substr($0, 1, index($0, ":") - 1)); value = substr($0, index($0, ":") + 1)
      sub(/^[ \t]+/, "", value); sub(/[ \t]+$/, "", value); field = name
      if (name == "types") { n = split(value, t, /[ \t]+/); for (i = 1; i <= n; i++) if (t[i] == "deb") is_deb = 1 }
      else if (name == "enabled") enabled = (tolower(value) != "no")
      else if (name == "uris") uris = value
      else if (name == "suites") suites = value
      else if (name == "components") comps = value
      else if (name == "signed-by") signed = "Signed-By: " value
    }
    END { flush() }' "$f" >> "$aptdir/sources/deb-src.sources"
done
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  sed -n 's/^[ \t]*deb[ \t]/deb-src /p' "$f" >> "$aptdir/sources/deb-src.list"
done
if [ ! -s "$aptdir/sources/deb-src.sources" ] && [ ! -s "$aptdir/sources/deb-src.list" ]; then
  echo "build-static-deps: no apt sources found to derive deb-src entries from" >&2
  exit 1
fi

apt_opts=(-o Dir::Etc::SourceList=/dev/null
          -o Dir::Etc::SourceParts="$aptdir/sources"
          -o Dir::State::Lists="$aptdir/lists"
          -o Dir::Cache="$aptdir/cache")
# apt's download user cannot write into a build folder that root owns; the
# files are checked against the signed index all the same.
[ "$(id -u)" -ne 0 ] || apt_opts+=(-o APT::Sandbox::User=root)

echo "static libraries: reading the Debian source index"
# A third-party repository without source packages must not stop us; whether
# the two packages were found shows below.
apt-get -qq "${apt_opts[@]}" update ||
  echo "static libraries: some source indexes could not be read" >&2

# fetch_source PACKAGE VERSION: downloads and unpacks the source package into
# $work/src/PACKAGE with Debian's patches applied.
fetch_source() {
  local package=$1 version=$2 dsc
  if [ -z "$version" ] || ! apt_source "$package=$version" >> "$log" 2>&1; then
    echo "static libraries: $package ${version:-?} not in the archive, taking the newest" >&2
    step "$package: download" apt_source "$package"
  fi
  dsc=$(ls "$work/src/${package}"_*.dsc | head -n 1)
  # apt has checked the files against the signed index; without the Debian
  # keyring dpkg-source can only warn that it cannot check the signature.
  step "$package: unpack" dpkg-source -x "$dsc" "$work/src/$package"
  sources+=("$package $(sed -n 's/^Version: //p' "$dsc")")
  echo "static libraries: ${sources[-1]} (log: $log)"
}
sources=()

# apt_source PACKAGE: apt-get source --download-only into $work/src, without
# moving the caller.
apt_source() {
  (cd "$work/src" && apt-get -qq "${apt_opts[@]}" source --download-only "$1")
}

# The archives need GCC's ar wrappers to index objects for LTO.
export AR=gcc-ar RANLIB=gcc-ranlib NM=gcc-nm

# apply_ours PACKAGE: our patches for PACKAGE (patches/PACKAGE-*.patch, one
# concern each; each speed-up switchable at run time), after Debian's. No
# fuzz: a hunk whose context has moved (a Debian update) stops the build
# instead of landing in another place.
apply_ours() {
  local p
  for p in "$patches/$1"-*.patch; do
    [ -f "$p" ] || continue
    step "$1: patch $(basename "$p")" patch -p1 --forward --fuzz=0 -i "$p"
    echo "static libraries: applied $(basename "$p")"
  done
}

# configure_static ARGS...: Debian's configure step with Debian's compiler
# flags less the debug information, static archives only. (The patches touch
# configure.ac, so `autoreconf -fi` runs first, as Debian's build does.)
configure_static() {
  CFLAGS="$(DEB_CFLAGS_MAINT_STRIP=-g dpkg-buildflags --get CFLAGS) $opt_cflags" \
  CPPFLAGS=$(dpkg-buildflags --get CPPFLAGS) \
  PKG_CONFIG_PATH="$prefix/lib/pkgconfig" \
    ./configure --prefix="$prefix" --disable-shared --enable-static \
      --disable-dependency-tracking "$@"
}

fetch_source libxml2 "$xml2_version"
cd "$work/src/libxml2"
apply_ours libxml2
step "libxml2: autoreconf" autoreconf -fi
# Debian's own configuration (debian/rules) is --with-history --with-icu
# --without-python and every default; ours differs where a static program
# must, or where the part is never reached:
#   --without-iconv    glibc's iconv in a static program loads the machine's
#                      gconv modules, which an empty root lacks; ICU, linked
#                      in, converts every encoding instead (see
#                      patches/libxml2-icu-unmappable.patch). Debian's tries
#                      iconv first, so names and tables are glibc's there:
#                      the README lists where ICU's tables differ.
#   --without-http, --without-ftp
#                      quillon reads and writes local files only, through its
#                      own I/O handlers, which refuse any other scheme.
#   --without-modules  loading shared modules needs the dynamic loader; only
#                      libxslt's plugins would use it (left out below).
#   --with-history     is left out: it concerns xmllint's shell, not built.
# Threads stay on, as in Debian's, although quillon calls the libraries from
# one thread only: without them xpath.c stops reordering the branches of a
# union for good once an evaluation runs inside another one (key() building
# its table, an EXSLT function), and which branch it walks first decides
# (A | B)[last()] and (A | B)[1].
step "libxml2: configure" configure_static --without-python --with-icu --without-iconv \
  --without-http --without-ftp --without-modules
# Only the library, its headers and its pkg-config file.
step "libxml2: make" make -j"$jobs" libxml2.la
step "libxml2: install headers" make -C include install
step "libxml2: install library" make install-libLTLIBRARIES install-pkgconfigDATA
step "libxml2: install copyright" install -D -m 644 debian/copyright "$prefix/share/doc/libxml2/copyright"

fetch_source libxslt "$xslt_version"
cd "$work/src/libxslt"
apply_ours libxslt
step "libxslt: autoreconf" autoreconf -fi
# Debian's configuration is --without-python --with-history and every
# default, which includes EXSLT's crypto functions over libgcrypt (Debian's
# libgcrypt.a and libgpg-error.a, linked by cmake/QuillonStatic.cmake). Ours
# differs in two:
#   --without-plugins  extension modules are shared objects that a static
#                      program cannot load; Debian ships none.
#   --without-debugger the debugger is xsltproc's --debugger shell; quillon
#                      never starts it, and its hooks cost a test per
#                      instruction.
# (libxslt has no --with-history: its configure ignores Debian's.)
step "libxslt: configure" configure_static --without-python --with-crypto --without-plugins \
  --without-debugger
# Without libgcrypt's development files configure leaves the crypto functions
# out and says so only in its log.
step "libxslt: crypto functions configured" grep -q '^#define HAVE_GCRYPT 1' config.h
# Only the two libraries: no xsltproc, tests or documentation.
step "libxslt: make libxslt" make -j"$jobs" -C libxslt
step "libxslt: make libexslt" make -j"$jobs" -C libexslt
step "libxslt: install libxslt" make -C libxslt install
step "libxslt: install libexslt" make -C libexslt install
step "libxslt: install pkg-config files" make install-pkgconfigDATA
step "libxslt: install copyright" install -D -m 644 debian/copyright "$prefix/share/doc/libxslt/copyright"

# mimalloc, the libraries' allocator in the static program: faster than the
# C library's on the many small blocks that libxml2's trees and XPath's
# node-sets are made of. Debian ships no static archive of it, so its
# single-file build is compiled here into one object. It does not take over
# malloc: quillon hands it to the libraries alone (xmlMemSetup), so that the
# C library's start-up, which cannot survive a failed malloc, and C++'s
# operator new, which must throw, keep the C library's allocator. The
# archive's current version is taken (no -dev package of ours pins it).
fetch_source mimalloc "$(apt-cache policy libmimalloc-dev 2>/dev/null | sed -n 's/^ *Candidate: //p')"
cd "$work/src/mimalloc"
# Compiled in its source folder, as the libraries are, for the profile's sake.
# shellcheck disable=SC2046,SC2086 # the flags are words
step "mimalloc: compile" ${CC:-cc} $(DEB_CFLAGS_MAINT_STRIP=-g dpkg-buildflags --get CFLAGS) -O3 -DNDEBUG \
  $profile_cflags -Iinclude -c src/static.c -o mimalloc.o
step "mimalloc: install" install -m 644 mimalloc.o "$prefix/lib/mimalloc.o"
step "mimalloc: install header" install -m 644 include/mimalloc.h "$prefix/include/mimalloc.h"
step "mimalloc: install copyright" install -D -m 644 debian/copyright "$prefix/share/doc/mimalloc/copyright"
cd "$prefix"

for lib in libxml2 libxslt libexslt; do
  [ -f "$prefix/lib/$lib.a" ] || { echo "build-static-deps: $prefix/lib/$lib.a was not built" >&2; exit 1; }
done
[ -f "$prefix/lib/mimalloc.o" ] || { echo "build-static-deps: $prefix/lib/mimalloc.o was not built" >&2; exit 1; }
printf '%s\n' "${sources[@]}" > "$prefix/source-versions"
echo "$stamp_text" > "$stamp"
echo "static libraries: installed in $prefix"
