#!/usr/bin/env bash
# Times quillon against xsltproc on generated workloads and draws the chart.
#
#   bench/xslt-bench.sh [path/to/quillon]
#
# Environment: SCRATCH (workload and output folder, default build/bench-xslt),
# RESULTS (where results.md and results.png go, default bench/),
# CATALOG_MB (catalog sizes in MB, default "10 100"), BOOK_MB (default 3).
#
# For every workload both programs first run once under /usr/bin/time -v:
# that gives the peak memory and the two outputs, which must be byte-identical
# or the script fails. Then hyperfine times them in rounds whose order
# alternates (quillon first, then xsltproc first, ...), so drift in the
# machine's load falls on both alike; the median is over every run.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
quillon=$(realpath "${1:-$root/build/quillon}")
scratch=${SCRATCH:-$root/build/bench-xslt}
results=${RESULTS:-$root/bench}
catalogs=${CATALOG_MB:-10 100}
book_mb=${BOOK_MB:-3}
docbook=/usr/share/xml/docbook/stylesheet/docbook-xsl/html/docbook.xsl

"$root/scripts/install-deps.sh" hyperfine gnuplot-nox docbook-xsl time python3 xsltproc
[ -x "$quillon" ] || { echo "no quillon binary at $quillon (run make build)" >&2; exit 1; }

mkdir -p "$scratch" "$results"
: >"$scratch/hyperfine.log"
gen_args=()
for mb in $catalogs; do gen_args+=(--catalog-mb "$mb"); done
echo "generating workloads in $scratch"
python3 "$root/bench/gen_workloads.py" "$scratch" "${gen_args[@]}" --book-mb "$book_mb"

# name, stylesheet, document, rounds, runs per round and program
# The machine may be shared: more rounds where runs are short.
workloads=("tiny|$root/bench/tiny.xsl|$scratch/tiny.xml|10|20")
for mb in $catalogs; do
  if [ "$mb" -ge 50 ]; then rounds=5; runs=1; else rounds=6; runs=2; fi
  workloads+=("catalog-${mb}mb|$root/bench/catalog.xsl|$scratch/catalog-${mb}mb.xml|$rounds|$runs")
done
workloads+=("docbook-${book_mb}mb|$docbook|$scratch/book.xml|6|1")

summary_args=()
for w in "${workloads[@]}"; do
  IFS='|' read -r name xsl xml rounds runs <<<"$w"
  q_out="$scratch/$name.quillon.html"
  x_out="$scratch/$name.xsltproc.html"
  rm -f "$q_out" "$x_out"
  echo "== $name: checking outputs and peak memory"
  /usr/bin/time -v -o "$scratch/$name.quillon.time" \
    "$quillon" -xsl "$xsl" -xml "$xml" -html "$q_out" >/dev/null
  /usr/bin/time -v -o "$scratch/$name.xsltproc.time" \
    xsltproc -o "$x_out" "$xsl" "$xml"
  if ! cmp -s "$q_out" "$x_out"; then
    echo "FAIL: $name: quillon's output differs from xsltproc's" >&2
    cmp "$q_out" "$x_out" >&2 || true
    exit 1
  fi
  echo "   outputs byte-identical ($(stat -c %s "$q_out") bytes); timing $rounds rounds of $runs"

  q_cmd="$quillon -xsl $xsl -xml $xml -html $scratch/$name.quillon.run.html"
  x_cmd="xsltproc -o $scratch/$name.xsltproc.run.html $xsl $xml"
  jsons=()
  for ((r = 1; r <= rounds; r++)); do
    json="$scratch/$name.round$r.json"
    if ((r % 2)); then first=$q_cmd; second=$x_cmd; else first=$x_cmd; second=$q_cmd; fi
    # hyperfine's warnings about outliers go to the log with its report
    hyperfine -N --style basic --warmup $((r == 1 ? 1 : 0)) --runs "$runs" \
      --export-json "$json" "$first" "$second" >>"$scratch/hyperfine.log" 2>&1
    jsons+=("$json")
  done
  summary_args+=("$name" "$(IFS=,; echo "${jsons[*]}")")
done

python3 "$root/bench/summarize.py" --quillon "$quillon" --scratch "$scratch" \
  --results "$results" "${summary_args[@]}"
gnuplot -e "datafile='$scratch/results.dat'; outfile='$results/results.png'" \
  "$root/bench/results.gp"
cat "$results/results.md"
echo "chart: $results/results.png"
