#!/usr/bin/env bash
# Times quillon against xsltproc on the cases where a speed-up could cost
# far more than libxslt's own evaluation (bench/gen_cost_cases.py writes
# them): each case runs once per program under /usr/bin/time, with a time
# limit, and the table gives seconds and peak memory; both programs must
# agree on the outcome and the bytes. The goal is quillon within 4x
# xsltproc's time (or 0.5 s) and within 2x its peak memory plus the
# document's size.
#
#   bench/speedup-costs.sh [path/to/quillon]   (default build/quillon)
#
# Environment: SCRATCH (default build/speedup-costs), LIMIT (seconds a run
# may take, default 60), SCALE (the generator's --scale, default 1).
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
quillon=$(realpath "${1:-$root/build/quillon}")
scratch=${SCRATCH:-$root/build/speedup-costs}
limit=${LIMIT:-60}
"$root/scripts/install-deps.sh" time python3 xsltproc >/dev/null
rm -rf "$scratch"
mkdir -p "$scratch"
python3 "$root/bench/gen_cost_cases.py" "$scratch/cases" --scale "${SCALE:-1}"

measure() {  # measure <out> <command...>: "seconds KB status"
  local out=$1
  shift
  /usr/bin/time -f '%e %M' -o "$scratch/time" timeout "$limit" "$@" >/dev/null 2>"$scratch/stderr"
  local status=$?
  [ -s "$out" ] || : >"$out"
  echo "$(tail -n 1 "$scratch/time") $status"
}

failed=0
printf '%-26s %10s %10s %10s %10s  %s\n' case xsltproc-s quillon-s xsltproc-MB quillon-MB agree
cd "$scratch/cases"
for xsl in *.xsl; do
  name=${xsl%.xsl}
  read -r xs xk xstatus < <(measure "$scratch/x.out" xsltproc -o "$scratch/x.out" "$xsl" "$name.xml")
  read -r qs qk qstatus < <(measure "$scratch/q.out" "$quillon" -xsl "$xsl" -xml "$name.xml" -html "$scratch/q.out")
  agree=yes
  if [ "$xstatus" = 0 ] && [ "$qstatus" = 0 ]; then
    cmp -s "$scratch/x.out" "$scratch/q.out" || agree="no: the outputs differ"
  elif [ "$xstatus" = 0 ] || [ "$qstatus" = 0 ]; then
    agree="no: xsltproc exits $xstatus, quillon $qstatus"
  fi
  [ "$qstatus" != 124 ] || agree="no: quillon ran past ${limit} s"
  [ "$agree" = yes ] || failed=$((failed + 1))
  printf '%-26s %10s %10s %10.1f %10.1f  %s\n' "$name" "$xs" "$qs" "$(echo "$xk / 1024" | bc -l)" \
    "$(echo "$qk / 1024" | bc -l)" "$agree"
  rm -f "$scratch/x.out" "$scratch/q.out"
done
[ "$failed" -eq 0 ]
