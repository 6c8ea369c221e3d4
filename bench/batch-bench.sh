#!/usr/bin/env bash
# Times batch conversions: many small documents, one run each, spread over
# the cores with xargs -P, by quillon and by xsltproc.
#
#   bench/batch-bench.sh [label=path/to/quillon ...]
#
# Each argument names one quillon build (default "quillon=build-release/quillon");
# `make bench-batch` passes the static release program and the build on the
# shared libraries. Environment: SCRATCH (documents and pages, default
# build/bench-batch), RESULTS (where batch-results.md goes, default bench/),
# COUNT (documents of each kind, default 2000), JOBS_LIST (the -P values,
# default "1 2 $(nproc)"), ROUNDS (default 3; the order of the programs
# rotates from round to round, so drift in the machine's load falls on all
# alike, and the best round counts).
#
# Two workloads: DocBook articles of two or three sections through Debian's
# html/docbook.xsl (start-up is most of their cost: reading and compiling
# the stylesheet's modules), and data pages through bench/tiny.xsl. Every
# page must be byte-identical to xsltproc's, or the script fails. Reported:
# pages per second at each -P, and the scaling, pages per second at -P n
# over n times those at -P 1.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
scratch=${SCRATCH:-$root/build/bench-batch}
results=${RESULTS:-$root/bench}
count=${COUNT:-2000}
jobs_list=${JOBS_LIST:-1 2 $(nproc)}
rounds=${ROUNDS:-3}
docbook=/usr/share/xml/docbook/stylesheet/docbook-xsl/html/docbook.xsl

"$root/scripts/install-deps.sh" docbook-xsl docbook-xml python3 xsltproc

[ $# -gt 0 ] || set -- "quillon=$root/build-release/quillon"
labels=(xsltproc)
commands=("$(command -v xsltproc) -o {out} {xsl} {xml}")
for arg in "$@"; do
  bin=${arg#*=}
  [ -x "$bin" ] || { echo "no quillon program at $bin" >&2; exit 1; }
  labels+=("${arg%%=*}")
  commands+=("$(realpath "$bin") -xsl {xsl} -xml {xml} -html {out}")
done

docs=$scratch/docs
mkdir -p "$docs" "$results"
echo "generating $count articles and $count data pages in $docs"
python3 "$root/bench/gen_batch.py" "$docs" --count "$count"

# run <program index> <stylesheet> <kind> <-P> <output folder>: converts
# every document of the kind, prints the wall time in seconds.
run() {
  local command=${commands[$1]} xsl=$2 kind=$3 jobs=$4 out=$5
  rm -rf "$out" && mkdir -p "$out"
  command=${command//\{xsl\}/$xsl}
  command=${command//\{xml\}/$docs/\{\}.xml}
  command=${command//\{out\}/$out/\{\}.html}
  local start
  start=$(date +%s%N)
  # shellcheck disable=SC2086 # the command is split into its words on purpose
  seq 0 $((count - 1)) | sed "s/^/$kind-/" |
    xargs -P "$jobs" -I{} $command >/dev/null 2>"$out.log" ||
    { echo "${labels[$1]} failed on $kind at -P $jobs:" >&2; tail -n 5 "$out.log" >&2; exit 1; }
  awk -v ns=$(($(date +%s%N) - start)) 'BEGIN { printf "%.3f\n", ns / 1e9 }'
}

declare -A best=()
table="| workload | program |"
for jobs in $jobs_list; do table+=" pages/s at -P $jobs |"; done
table+=" scaling at -P ${jobs_list##* } |"$'\n'"|---|---|"
for _ in $jobs_list; do table+="---:|"; done
table+="---:|"$'\n'

for workload in "article $docbook" "data $root/bench/tiny.xsl"; do
  kind=${workload%% *}
  xsl=${workload#* }
  for ((round = 0; round < rounds; round++)); do
    for ((k = 0; k < ${#commands[@]}; k++)); do
      i=$(((k + round) % ${#commands[@]}))
      for jobs in $jobs_list; do
        seconds=$(run "$i" "$xsl" "$kind" "$jobs" "$scratch/out-$i")
        key="$kind $i $jobs"
        if [ -z "${best[$key]:-}" ] || awk "BEGIN { exit !($seconds < ${best[$key]}) }"; then
          best[$key]=$seconds
        fi
      done
    done
  done
  # Each folder holds its program's pages of the last run.
  for ((i = 1; i < ${#commands[@]}; i++)); do
    diff -rq "$scratch/out-0" "$scratch/out-$i" >&2 ||
      { echo "${labels[$i]}'s $kind pages differ from xsltproc's" >&2; exit 1; }
  done
  for ((i = 0; i < ${#commands[@]}; i++)); do
    row="| $kind | ${labels[$i]} |"
    for jobs in $jobs_list; do
      row+=" $(awk "BEGIN { printf \"%.0f\", $count / ${best[$kind $i $jobs]} }") |"
    done
    n=${jobs_list##* }
    row+=" $(awk "BEGIN { printf \"%.2f\", ${best[$kind $i 1]} / ($n * ${best[$kind $i $n]}) }") |"
    table+="$row"$'\n'
    echo "$row"
  done
done

{
  echo "# Batch conversions"
  echo
  echo "$count documents of each kind, one run each, with \`xargs -P\`, on $(nproc) cores;"
  echo "the best of $rounds rounds. Written by \`bench/batch-bench.sh\` (\`make bench-batch\`)."
  echo
  printf '%s' "$table"
} > "$results/batch-results.md"
echo "results: $results/batch-results.md"
