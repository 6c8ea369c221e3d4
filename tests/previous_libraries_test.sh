#!/usr/bin/env bash
# The program built on the machine's libraries, run on earlier Debian
# releases of them that the Debian package's Depends still allows: it must
# agree with xsltproc run on the same libraries, on tests/data/reference/ and
# the speed-up cases (generate-id() on forty thousand nodes among them).
#
#   tests/previous_libraries_test.sh <quillon> <xsltproc> <source root> <cache folder> \
#       <package>=<version>...
#
# The packages are downloaded with apt-get into the cache folder, where they
# are kept for the next run; every run checks them against the checksum of
# the machine's package index, which apt has checked against the archive's
# signature, and unpacks them into the cache folder's root/. Exits 77
# (skipped) when the registry no longer has one of them: Debian keeps only
# the newest release of a package in each suite.
set -uo pipefail

quillon=$(realpath -m "$1")
xsltproc=$2
root=$(realpath -m "$3")
cache=$(realpath -m "$4")
shift 4

[ -x "$quillon" ] || { echo "no program at $quillon: skipped"; exit 77; }
xsltproc=$(command -v "$xsltproc") || { echo "no xsltproc to compare with: skipped"; exit 77; }
for tool in apt-get apt-cache dpkg-deb sha256sum; do
  command -v "$tool" >/dev/null || { echo "no $tool to fetch the earlier libraries with: skipped"; exit 77; }
done

apt_opts=(-q)
# apt's download user cannot write into a build folder that root owns; the
# file is checked against the index all the same.
[ "$(id -u)" -ne 0 ] || apt_opts+=(-o APT::Sandbox::User=root)

mkdir -p "$cache"
debs=()
for package in "$@"; do
  sum=$(apt-cache show "$package" 2>/dev/null | sed -n 's/^SHA256: //p' | head -n 1)
  if [ -z "$sum" ]; then
    echo "the package registry no longer has $package (or \`apt-get update\` has not run): skipped"
    exit 77
  fi
  deb=$cache/${package%%=*}_${package#*=}.deb
  if [ ! -f "$deb" ] || [ "$(sha256sum <"$deb" | cut -d' ' -f1)" != "$sum" ]; then
    rm -rf "$cache/download"
    mkdir -p "$cache/download"
    if ! (cd "$cache/download" && apt-get "${apt_opts[@]}" download "$package") >"$cache/download.log" 2>&1; then
      tail -n 5 "$cache/download.log"
      echo "could not download $package from the package registry: skipped"
      exit 77
    fi
    got=$(ls "$cache"/download/*.deb)
    if [ "$(sha256sum <"$got" | cut -d' ' -f1)" != "$sum" ]; then
      echo "FAILED: $got does not have the checksum of the package index"
      exit 1
    fi
    mv "$got" "$deb"
    rm -rf "$cache/download"
  fi
  debs+=("$deb")
done

rm -rf "$cache/root"
for deb in "${debs[@]}"; do
  dpkg-deb -x "$deb" "$cache/root" || { echo "FAILED: could not unpack $deb"; exit 1; }
done
libxslt=$(find "$cache/root" -name 'libxslt.so.1' | head -n 1)
[ -n "$libxslt" ] || { echo "FAILED: no libxslt.so.1 in ${debs[*]}"; exit 1; }
libdir=$(dirname "$libxslt")

# Both programs through a wrapper that gives them the earlier libraries,
# which must be the ones the dynamic loader then finds for them.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for program in quillon xsltproc; do
  printf '#!/bin/sh\nLD_LIBRARY_PATH=%q exec %q "$@"\n' "$libdir" "${!program}" >"$work/$program"
  chmod +x "$work/$program"
  for lib in libxml2.so.2 libxslt.so.1; do
    found=$(LD_LIBRARY_PATH=$libdir ldd "${!program}" | sed -n "s/^[[:space:]]*$lib => \([^ ]*\).*/\1/p")
    if [ "$(dirname "$found")" != "$libdir" ]; then
      echo "FAILED: $program finds $lib at '$found', not in $libdir"
      exit 1
    fi
  done
done
echo "on the libraries of $*"
"$root/tests/reference_diff.sh" "$work/quillon" "$work/xsltproc" "$root" /nonexistent "reference speedups"
