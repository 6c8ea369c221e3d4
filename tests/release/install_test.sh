#!/usr/bin/env bash
# `cmake --install` of the build puts the expected files in place, and the
# string library installed there is a working CMake package: a separate
# project configured against the prefix finds it, links OrvString::orvstring
# and runs.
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

"$cmake" -S "$consumer" -B "$tmp/consumer" -DCMAKE_PREFIX_PATH="$tmp/prefix" \
  -DCMAKE_BUILD_TYPE=Release > "$tmp/consumer.log" 2>&1 ||
  { cat "$tmp/consumer.log"; exit 1; }
"$cmake" --build "$tmp/consumer" >> "$tmp/consumer.log" 2>&1 ||
  { cat "$tmp/consumer.log"; exit 1; }
"$tmp/consumer/consumer"
echo "installed files present; OrvString::orvstring found, linked and run"
