#!/usr/bin/env bash
# Times quillon against xsltproc on generated workloads and draws the chart.
#
#   bench/xslt-bench.sh [label=path/to/quillon ...]
#
# Each argument names one quillon build and gives it a label for the table
# and the chart (default: "quillon=build-release/quillon"). `make bench-xslt`
# passes the static release program and the build against the shared
# libraries that xsltproc itself uses.
#
# Environment: SCRATCH (workload and output folder, default build/bench-xslt),
# RESULTS (where results.md and results.png go, default bench/),
# CATALOG_MB (catalog sizes in MB, default "10 100"), BOOK_MB (default 3).
#
# For every workload each program first runs once under /usr/bin/time -v:
# that gives its peak memory and its output, which must be byte-identical to
# xsltproc's or the script fails. Then hyperfine times all of them in rounds
# whose order rotates (each program goes first in turn), so drift in the
# machine's load falls on all alike; the median is over every run.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
scratch=${SCRATCH:-$root/build/bench-xslt}
results=${RESULTS:-$root/bench}
catalogs=${CATALOG_MB:-10 100}
book_mb=${BOOK_MB:-3}
docbook=/usr/share/xml/docbook/stylesheet/docbook-xsl/html/docbook.xsl

"$root/scripts/install-deps.sh" hyperfine gnuplot-nox docbook-xsl time python3 xsltproc

[ $# -gt 0 ] || set -- "quillon=$root/build-release/quillon"
labels=()
binaries=()
for arg in "$@"; do
  bin=${arg#*=}
  [ -x "$bin" ] || { echo "no quillon program at $bin" >&2; exit 1; }
  labels+=("${arg%%=*}")
  binaries+=("$(realpath "$bin")")
done

mkdir -p "$scratch" "$results"
: >"$scratch/hyperfine.log"
gen_args=()
for mb in $catalogs; do gen_args+=(--catalog-mb "$mb"); done
echo "generating workloads in $scratch"
python3 "$root/bench/gen_workloads.py" "$scratch" "${gen_args[@]}" --book-mb "$book_mb"

# name, stylesheet, document, rounds, runs per round and program.
# The machine may be shared: more rounds where runs are short.
workloads=("tiny|$root/bench/tiny.xsl|$scratch/tiny.xml|10|20")
for mb in $catalogs; do
  if [ "$mb" -ge 50 ]; then rounds=4; runs=1; else rounds=6; runs=2; fi
  workloads+=("catalog-${mb}mb|$root/bench/catalog.xsl|$scratch/catalog-${mb}mb.xml|$rounds|$runs")
done
workloads+=("docbook-${book_mb}mb|$docbook|$scratch/book.xml|6|1")

summary_args=()
for w in "${workloads[@]}"; do
  IFS='|' read -r name xsl xml rounds runs <<<"$w"
  echo "== $name: checking outputs and peak memory"
  x_out="$scratch/$name.xsltproc.html"
  rm -f "$x_out"
  /usr/bin/time -v -o "$scratch/$name.xsltproc.time" xsltproc -o "$x_out" "$xsl" "$xml"
  commands=("xsltproc -o $scratch/$name.xsltproc.run.html $xsl $xml")
  for i in "${!binaries[@]}"; do
    q_out="$scratch/$name.q$i.html"
    rm -f "$q_out"
    /usr/bin/time -v -o "$scratch/$name.q$i.time" \
      "${binaries[$i]}" -xsl "$xsl" -xml "$xml" -html "$q_out" >/dev/null
    if ! cmp -s "$q_out" "$x_out"; then
      echo "FAIL: $name: the output of ${labels[$i]} differs from xsltproc's" >&2
      cmp "$q_out" "$x_out" >&2 || true
      exit 1
    fi
    commands+=("${binaries[$i]} -xsl $xsl -xml $xml -html $scratch/$name.q$i.run.html")
  done
  echo "   outputs byte-identical ($(stat -c %s "$x_out") bytes); timing $rounds rounds of $runs"

  jsons=()
  n=${#commands[@]}
  for ((r = 0; r < rounds; r++)); do
    json="$scratch/$name.round$r.json"
    ordered=()
    for ((k = 0; k < n; k++)); do ordered+=("${commands[$(((r + k) % n))]}"); done
    # hyperfine's warnings about outliers go to the log with its report
    hyperfine -N --style basic --warmup $((r == 0 ? 1 : 0)) --runs "$runs" \
      --export-json "$json" "${ordered[@]}" >>"$scratch/hyperfine.log" 2>&1
    jsons+=("$json")
  done
  summary_args+=("$name" "$(IFS=,; echo "${jsons[*]}")")
done

program_args=()
for i in "${!binaries[@]}"; do program_args+=(--program "${labels[$i]}=${binaries[$i]}"); done
python3 "$root/bench/summarize.py" "${program_args[@]}" --scratch "$scratch" \
  --results "$results" "${summary_args[@]}"
gnuplot -e "datafile='$scratch/results.dat'; outfile='$results/results.png'; programs=$((${#binaries[@]} + 1))" \
  "$root/bench/results.gp"
cat "$results/results.md"
echo "chart: $results/results.png"
