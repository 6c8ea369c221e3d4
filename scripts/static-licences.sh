#!/usr/bin/env bash
# Writes the licence file that goes with the static executable: quillon's own
# terms, then the copyright file of every library linked into it, each as
# shipped with the source or the Debian package it was taken from, then the
# full text of the GNU licences those files refer to.
#
#   scripts/static-licences.sh DEPS_PREFIX CXX OUT
#
# DEPS_PREFIX is where scripts/build-static-deps.sh installed libxml2 and
# libxslt; CXX is the compiler that linked the program, which tells where the
# other archives came from.
set -euo pipefail
deps=$1 cxx=$2 out=$3
root=$(cd "$(dirname "$0")/.." && pwd)

heading() { printf '\n\n%s\n%s\n\n' "$1" "$(printf '%s' "$1" | tr -c '\n' '=')"; }

# copyright_of ARCHIVE: the copyright file of the Debian package that owns the
# archive the compiler links for ARCHIVE.
copyright_of() {
  local path package
  path=$(readlink -f "$("$cxx" -print-file-name="$1")")
  package=$(dpkg-query -S "$path" | head -n 1 | cut -d: -f1)
  echo "($1 from the Debian package $package)"
  echo
  cat "/usr/share/doc/$package/copyright"
}

{
  echo "Licences of everything inside the statically linked quillon executable."
  heading "quillon"
  sed -n '/^## Copyright and terms/,/^## /{/^## /d;p}' "$root/README.md"
  heading "libxml2 (built from Debian's source package)"
  cat "$deps/share/doc/libxml2/copyright"
  heading "libxslt and libexslt (built from Debian's source package)"
  cat "$deps/share/doc/libxslt/copyright"
  # linked in unless the program was configured with QUILLON_MIMALLOC=OFF
  if [ -f "$deps/share/doc/mimalloc/copyright" ]; then
    heading "mimalloc (built from Debian's source package)"
    cat "$deps/share/doc/mimalloc/copyright"
  fi
  heading "ICU"
  copyright_of libicuuc.a
  heading "zlib"
  copyright_of libz.a
  heading "liblzma (xz-utils)"
  copyright_of liblzma.a
  heading "libgcrypt (EXSLT's crypto functions)"
  echo "libgcrypt and libgpg-error are under the GNU Lesser General Public"
  echo "License 2.1 or later. To relink quillon with a changed libgcrypt or"
  echo "libgpg-error, build it from its source (https://quillon.example.org/)"
  echo "with \`make static\`."
  echo
  copyright_of libgcrypt.a
  heading "libgpg-error"
  copyright_of libgpg-error.a
  heading "GNU C Library (glibc)"
  echo "glibc is under the GNU Lesser General Public License 2.1 or later. To"
  echo "relink quillon with a changed C library, build it from its source"
  echo "(https://quillon.example.org/) with \`make static\`."
  echo
  copyright_of libc.a
  heading "GNU C++ library and GCC's run-time support (libstdc++, libgcc)"
  copyright_of libstdc++.a
  for licence in LGPL-2.1 GPL-3; do
    heading "Full text: $licence"
    cat "/usr/share/common-licenses/$licence"
  done
} > "$out.tmp"
mv "$out.tmp" "$out"
