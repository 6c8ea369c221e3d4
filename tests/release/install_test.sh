#!/usr/bin/env bash
# `cmake --install` of the build puts the expected files in place, and the
# string library installed there works for another project both ways it is
# offered: a separate CMake project configured against the prefix finds the
# CMake package, and a plain compiler run takes its flags from pkg-config.
# Each way builds a shared library on the archive (which must be
# position-independent for that) and a program that uses both, and runs it.
#
# Usage: install_test.sh CMAKE BUILD_DIR CONSUMER_SOURCE FILE...
# (FILE: paths expected under the prefix)
set -euo pipefail

cmake=$1 build=$2 consumer=$3
shift 3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$cmake" --install "$build" --prefix "$tmp/prefix" > "$tmp/install.log"
missing=0
for f in "$@"; do
  if [ ! -f "$tmp/prefix/$f" ]; then
    echo "FAIL: $f was not installed"
    missing=1
  fi
done
[ "$missing" -eq 0 ] || { sed -n 's/^-- //p' "$tmp/install.log"; exit 1; }

# The CMake package.
"$cmake" -S "$consumer" -B "$tmp/consumer" -DCMAKE_PREFIX_PATH="$tmp/prefix" \
  -DCMAKE_BUILD_TYPE=Release > "$tmp/consumer.log" 2>&1 ||
  { cat "$tmp/consumer.log"; exit 1; }
"$cmake" --build "$tmp/consumer" >> "$tmp/consumer.log" 2>&1 ||
  { cat "$tmp/consumer.log"; exit 1; }
"$tmp/consumer/consumer"
echo "CMake package: OrvString::orvstring found, linked into a shared library and a program, run"

# pkg-config, with the .pc file found wherever the prefix's library folder is.
pc=$(find "$tmp/prefix" -name orvstring.pc)
export PKG_CONFIG_PATH="${pc%/*}"
mkdir "$tmp/pc"
cd "$tmp/pc"
# shellcheck disable=SC2046 # the flags are words
{
  c++ -std=c++17 -shared -fPIC -o libgreeting.so "$consumer/greeting.cpp" \
    $(pkg-config --cflags --libs orvstring) &&
  c++ -std=c++17 -o consumer "$consumer/consumer.cpp" $(pkg-config --cflags orvstring) \
    -L. -lgreeting -Wl,-rpath,"$tmp/pc" $(pkg-config --libs orvstring)
} > "$tmp/pc.log" 2>&1 || { echo "FAIL: build through pkg-config"; cat "$tmp/pc.log"; exit 1; }
./consumer
echo "pkg-config: orvstring $(pkg-config --modversion orvstring) found, linked into a shared library and a program, run"
