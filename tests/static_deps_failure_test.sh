#!/usr/bin/env bash
# scripts/build-static-deps.sh stops at the first step that fails: with a C
# compiler that cannot compile (CC=false) it must exit non-zero, name the
# failing step, show the end of its log and leave no sign of a finished
# build (no stamp, no libxslt.a). The compiler is checked before any
# download, so this costs a second.
#
# Usage: static_deps_failure_test.sh BUILD_STATIC_DEPS_SCRIPT
set -uo pipefail
script=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

CC=false "$script" "$tmp/deps" > "$tmp/out" 2> "$tmp/err"
status=$?

failed=0
fail() { echo "FAIL: $*"; failed=1; }
[ "$status" -ne 0 ] || fail "the script exited 0 with a broken compiler"
grep -q "step 'C compiler (false)' failed" "$tmp/err" || fail "the failing step is not named"
grep -q "the end of .*build.log" "$tmp/err" || fail "no log tail is shown"
[ ! -e "$tmp/deps/.built" ] || fail "a stamp was written: $(cat "$tmp/deps/.built")"
[ ! -e "$tmp/deps/lib/libxslt.a" ] || fail "libxslt.a exists"
if [ "$failed" -ne 0 ]; then
  echo "--- exit status $status; stdout:"; cat "$tmp/out"
  echo "--- stderr:"; cat "$tmp/err"
else
  echo "a failing step stops the script (exit $status) and leaves no stamp"
fi
exit "$failed"
