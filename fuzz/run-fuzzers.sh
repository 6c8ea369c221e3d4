#!/usr/bin/env bash
# Runs each libFuzzer binary of a fuzz build for FUZZ_SECONDS (default 60),
# then merges what it found into fuzz/corpus/<target>/: only inputs that add
# coverage are kept. A crashing input is written straight into the corpus
# folder, so the replay test keeps failing until the fault is fixed.
#
#   fuzz/run-fuzzers.sh <fuzz build folder> [target ...]
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "$1")
shift
seconds=${FUZZ_SECONDS:-60}
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for dir in "$root"/fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

failed=0
for t in "${targets[@]}"; do
  bin=$build/fuzz/$t
  corpus=$root/fuzz/corpus/$t
  work=$build/fuzz-work/$t
  log=$build/fuzz-work/$t.log
  mkdir -p "$work" "$corpus"
  dict=()
  [ -f "$root/fuzz/$t.dict" ] && dict=(-dict="$root/fuzz/$t.dict")
  echo "== $t for ${seconds}s (log: $log)"
  "$bin" -max_total_time="$seconds" -max_len=8192 -timeout=30 -rss_limit_mb=2560 \
    -print_final_stats=1 -artifact_prefix="$corpus/" "${dict[@]}" "$work" "$corpus" >"$log" 2>&1
  status=$?
  grep -E '^#[0-9]+.*(DONE|INITED)|^stat::number_of_executed_units|^SUMMARY' "$log" || true
  if [ $status -ne 0 ]; then
    echo "FAIL: $t stopped with status $status; its input is in $corpus" >&2
    failed=1
  fi
  "$bin" -set_cover_merge=1 -max_len=8192 -timeout=30 -rss_limit_mb=2560 "$corpus" "$work" \
    >"$build/fuzz-work/$t.merge.log" 2>&1 || true
  grep -E 'MERGE-OUTER: [0-9]+ new files' "$build/fuzz-work/$t.merge.log" || true
done
exit $failed
