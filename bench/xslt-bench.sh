#!/usr/bin/env bash
# Times quillon against xsltproc, Xalan-C and Saxon-HE on generated
# workloads and draws the chart.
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
# BENCH_QUICK=1 (only the small cases: the tiny page, 1 MB catalogs, 10,000
# records and rows, XSLTMark; three runs each; under two minutes),
# BENCH_ONLY (names of the workloads to run, e.g. "table-1m sort-1m"; all
# when empty; the table and the chart keep the other workloads' rows from
# the last results.md), CATALOG_MB (catalog sizes in MB, default "10 100"),
# BOOK_MB (default 3), MANUAL_MB (sizes of the DocBook manual with numbered
# objects and footnotes, default "3 6 12"), PGBOOK_MB (sizes of the book
# shaped like PostgreSQL's manual that bench/pgbook-chunk.xsl chunks, default
# "3 12"), SCHEMATRON_PATTERNS (sizes of the ISO Schematron schema in
# patterns, default "500 1000", quick 20), SCHEMATRON_MB (the size of the
# document it checks, default 2, quick 1), NMAP_HOSTS (hosts of the port scan
# report, default 2000, quick 200), XSLTMARK (libxslt's XSLTMark folder, default the one
# `make static` unpacks; its cases are left out when absent).
#
# For every workload each program first runs once under /usr/bin/time -v:
# that gives its peak memory and its output; quillon's must be byte-identical
# to xsltproc's or the script fails (Xalan-C and Saxon-HE serialise in their
# own way, so theirs are only checked for success; a chunked workload
# writes a folder of pages per program, and every page must be identical; a
# peer that fails a
# workload is left out of it). Then hyperfine times all of them in rounds
# whose order rotates (each program goes first in turn), so drift in the
# machine's load falls on all alike; the median is over every run.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
scratch=${SCRATCH:-$root/build/bench-xslt}
results=${RESULTS:-$root/bench}
quick=${BENCH_QUICK:-0}
only=${BENCH_ONLY:-}
if [ "$quick" = 1 ]; then catalogs=${CATALOG_MB:-1}; else catalogs=${CATALOG_MB:-10 100}; fi
book_mb=${BOOK_MB:-3}
manuals=${MANUAL_MB:-3 6 12}
pgbooks=${PGBOOK_MB:-3 12}
xsltmark=${XSLTMARK:-$root/build-static/deps/work/src/libxslt/tests/XSLTMark}
docbook=/usr/share/xml/docbook/stylesheet/docbook-xsl/html/docbook.xsl
# The ISO Schematron skeleton for XSLT 1.0 that Debian's python3-lxml ships.
schematron=/usr/lib/python3/dist-packages/lxml/isoschematron/resources/xsl/iso-schematron-xslt1
if [ "$quick" = 1 ]; then
  schematron_patterns=${SCHEMATRON_PATTERNS:-20}; schematron_mb=${SCHEMATRON_MB:-1}; nmap_hosts=${NMAP_HOSTS:-200}
else
  schematron_patterns=${SCHEMATRON_PATTERNS:-500 1000}; schematron_mb=${SCHEMATRON_MB:-2}; nmap_hosts=${NMAP_HOSTS:-2000}
fi

"$root/scripts/install-deps.sh" hyperfine gnuplot-nox docbook-xsl docbook-xml time python3 xsltproc \
  xalan libsaxonhe-java default-jre-headless python3-lxml

[ $# -gt 0 ] || set -- "quillon=$root/build-release/quillon"
labels=()
binaries=()
for arg in "$@"; do
  bin=${arg#*=}
  [ -x "$bin" ] || { echo "no quillon program at $bin" >&2; exit 1; }
  labels+=("${arg%%=*}")
  binaries+=("$(realpath "$bin")")
done
# Every program as "label|command with {xml} {xsl} {out}": xsltproc (the
# reference) first, then quillon's builds, then the peers.
programs=("xsltproc|$(command -v xsltproc) -o {out} {xsl} {xml}")
for i in "${!binaries[@]}"; do programs+=("${labels[$i]}|${binaries[$i]} -xsl {xsl} -xml {xml} -html {out}"); done
programs+=("Xalan-C|$(command -v xalan) -in {xml} -xsl {xsl} -out {out}"
           "Saxon-HE|$root/bench/saxon-he.sh {xml} {xsl} {out}")
n_quillon=${#binaries[@]}

mkdir -p "$scratch" "$results"
: >"$scratch/hyperfine.log"
gen_args=()
for mb in $catalogs; do gen_args+=(--catalog-mb "$mb"); done
if [ "$quick" = 1 ]; then
  gen_args+=(--groups-mb 1 --records 10000 --table-rows 10000)
else
  gen_args+=(--groups-mb 10 --groups-mb 100 --records 100000 --records 1000000 --table-rows 1000000)
  for mb in $manuals; do gen_args+=(--manual-mb "$mb"); done
  for mb in $pgbooks; do gen_args+=(--pgbook-mb "$mb"); done
fi
for n in $schematron_patterns; do gen_args+=(--schematron-patterns "$n"); done
for n in $nmap_hosts; do gen_args+=(--nmap-hosts "$n"); done
echo "generating workloads in $scratch"
python3 "$root/bench/gen_workloads.py" "$scratch" "${gen_args[@]}" --book-mb "$book_mb" \
  --schematron-mb "$schematron_mb"
# Each schema compiled into the stylesheet that validates with it, as a
# Schematron toolchain does (no includes or abstract patterns to expand).
for n in $schematron_patterns; do
  sch=$scratch/schematron-$n.sch
  [ "$scratch/schematron-$n.xsl" -nt "$sch" ] ||
    xsltproc -o "$scratch/schematron-$n.xsl" "$schematron/iso_svrl_for_xslt1.xsl" "$sch"
done

# name, stylesheet, document, rounds, runs per round and program, warm-up
# runs before the first round, and "chunked" for a stylesheet that writes its
# pages into the output's folder.
# The machine may be shared: more rounds where runs are short. A big
# workload has no warm-up: the run for peak memory and output warms the file
# cache. There a program whose run took more than SLOW_SECONDS (default 120;
# xsltproc and Xalan-C take minutes to most of an hour on the large grouping
# catalog) is timed by that one run alone, and with REUSE_SLOW=1 such a
# peer's output and report are kept from an earlier run on the same files.
# quillon always runs.
big() { echo "2|1|0"; }
slow_seconds=${SLOW_SECONDS:-120}
mid() { echo "3|1|1"; }
small() { if [ "$quick" = 1 ]; then echo "3|1|1"; else echo "5|3|1"; fi; }
workloads=("tiny|$root/bench/tiny.xsl|$scratch/tiny.xml|$(small)")
for mb in $catalogs; do
  if [ "$mb" -ge 50 ]; then r=$(big); elif [ "$mb" -ge 5 ]; then r=$(mid); else r=$(small); fi
  workloads+=("catalog-${mb}mb|$root/bench/catalog.xsl|$scratch/catalog-${mb}mb.xml|$r")
done
if [ "$quick" = 1 ]; then
  workloads+=("catalog-groups-1mb|$root/bench/catalog.xsl|$scratch/catalog-groups-1mb.xml|$(small)"
              "sort-10k|$root/bench/sort.xsl|$scratch/sort-10000.xml|$(small)"
              "table-10k|$root/bench/table.xsl|$scratch/table-10000.xml|$(small)")
else
  workloads+=("docbook-${book_mb}mb|$docbook|$scratch/book.xml|$(mid)"
              "catalog-groups-10mb|$root/bench/catalog.xsl|$scratch/catalog-groups-10mb.xml|$(mid)"
              "catalog-groups-100mb|$root/bench/catalog.xsl|$scratch/catalog-groups-100mb.xml|$(big)"
              "sort-100k|$root/bench/sort.xsl|$scratch/sort-100000.xml|$(mid)"
              "sort-1m|$root/bench/sort.xsl|$scratch/sort-1000000.xml|$(big)"
              "table-1m|$root/bench/table.xsl|$scratch/table-1000000.xml|$(big)")
  # A manual with numbered figures, tables, examples and footnotes, which
  # DocBook's stylesheets count through the whole book.
  for mb in $manuals; do
    workloads+=("manual-${mb}mb|$docbook|$scratch/manual-${mb}mb.xml|$(big)")
  done
  # PostgreSQL's manual chunked as its own build does: navigation that
  # every page computes with preceding:: and following:: steps over the book.
  for mb in $pgbooks; do
    workloads+=("pgbook-${mb}mb|$root/bench/pgbook-chunk.xsl|$scratch/pgbook-${mb}mb.xml|$(big)|chunked")
  done
fi
# Schematron validation: every pattern a pass over the whole document in a
# mode of its own; and a port scan report grouped over attributes.
for n in $schematron_patterns; do
  if [ "$quick" = 1 ]; then r=$(small); else r=$(big); fi
  workloads+=("schematron-$n|$scratch/schematron-$n.xsl|$scratch/schematron-doc.xml|$r")
done
for n in $nmap_hosts; do
  workloads+=("nmap-$n|$root/bench/nmap.xsl|$scratch/nmap-$n.xml|$(small)")
done
# XSLTMark's stylesheets on databases of the sizes its own makefile uses.
if [ -f "$xsltmark/dbgen.pl" ]; then
  for rows in 100 1000 10000; do
    [ -f "$scratch/db$rows.xml" ] || perl "$xsltmark/dbgen.pl" $rows >"$scratch/db$rows.xml"
  done
  for case in alphabetize:100 encrypt:100 stringsort:1000 decoy:100 functions:100 \
              patterns:100 identity:1000 dbonerow:10000; do
    workloads+=("xsltmark-${case%%:*}|$xsltmark/${case%%:*}.xsl|$scratch/db${case##*:}.xml|$(small)")
  done
else
  echo "no XSLTMark folder at $xsltmark (\`make static\` unpacks it): its cases are left out"
fi

command_for() {  # command_for <program index> <xsl> <xml> <out>
  local c=${programs[$1]#*|}
  c=${c//\{xsl\}/$2}; c=${c//\{xml\}/$3}; echo "${c//\{out\}/$4}"
}

summary_args=()
for w in "${workloads[@]}"; do
  IFS='|' read -r name xsl xml rounds runs warmup chunked <<<"$w"
  if [ -n "$only" ] && [[ " $only " != *" $name "* ]]; then continue; fi
  echo "== $name: checking outputs and peak memory"
  commands=()
  # A chunked workload's output is a folder of pages per program, the main
  # result (empty) among them; its book's page shows that it ran.
  if [ -n "${chunked:-}" ]; then
    x_out="$scratch/$name.p0/index.html"
  else
    x_out="$scratch/$name.p0.html"
  fi
  for i in "${!programs[@]}"; do
    out="$scratch/$name.p$i.html"
    result=$out
    if [ -n "${chunked:-}" ]; then
      out="$scratch/$name.p$i/main.html"
      result="$scratch/$name.p$i/index.html"
    fi
    once="$scratch/$name.p$i.once"
    if [ "$warmup" = 0 ] && [ "${REUSE_SLOW:-0}" = 1 ] && { [ "$i" = 0 ] || [ "$i" -gt "$n_quillon" ]; } &&
       [ -f "$once" ] && [ -f "$scratch/$name.p$i.time" ] && [ "$result" -nt "$xml" ] &&
       [ "$result" -nt "$xsl" ]; then
      echo "   ${programs[$i]%%|*}: output and time kept from an earlier run"
      continue
    fi
    rm -f "$out" "$once" "$scratch/$name.p$i.time"
    if [ -n "${chunked:-}" ]; then
      rm -rf "$scratch/$name.p$i" "$scratch/$name.p$i.run"
      mkdir -p "$scratch/$name.p$i" "$scratch/$name.p$i.run"
    fi
    started=$(date +%s)
    # shellcheck disable=SC2046 # the command is words
    if ! /usr/bin/time -v -o "$scratch/$name.p$i.time.tmp" $(command_for "$i" "$xsl" "$xml" "$out") \
         >"$scratch/$name.p$i.log" 2>&1 || [ ! -f "$result" ]; then
      if [ "$i" -le "$n_quillon" ]; then
        echo "FAIL: $name: ${programs[$i]%%|*} failed (see $scratch/$name.p$i.log)" >&2; exit 1
      fi
      echo "   ${programs[$i]%%|*} cannot run $name (see $scratch/$name.p$i.log): left out"
      continue
    fi
    mv "$scratch/$name.p$i.time.tmp" "$scratch/$name.p$i.time"
    if [ "$i" -ge 1 ] && [ "$i" -le "$n_quillon" ] && [ -n "${chunked:-}" ]; then
      # xsltproc writes no file for an empty main result, quillon an empty one.
      [ -f "$scratch/$name.p0/main.html" ] || [ -s "$out" ] || rm -f "$out"
      if ! diff -rq "$scratch/$name.p$i" "$scratch/$name.p0" >&2; then
        echo "FAIL: $name: the pages of ${programs[$i]%%|*} differ from xsltproc's" >&2
        exit 1
      fi
    elif [ "$i" -ge 1 ] && [ "$i" -le "$n_quillon" ] && ! cmp -s "$out" "$x_out"; then
      echo "FAIL: $name: the output of ${programs[$i]%%|*} differs from xsltproc's" >&2
      cmp "$out" "$x_out" >&2 || true
      exit 1
    fi
    if [ "$warmup" = 0 ] && [ $(($(date +%s) - started)) -gt "$slow_seconds" ]; then
      touch "$once"; continue
    fi
    if [ -n "${chunked:-}" ]; then
      commands+=("$(command_for "$i" "$xsl" "$xml" "$scratch/$name.p$i.run/main.html")")
    else
      commands+=("$(command_for "$i" "$xsl" "$xml" "$scratch/$name.p$i.run.html")")
    fi
  done
  if [ -n "${chunked:-}" ]; then
    echo "   quillon's pages byte-identical to xsltproc's ($(find "$scratch/$name.p0" -type f | wc -l) files," \
         "$(du -sb "$scratch/$name.p0" | cut -f1) bytes); timing $rounds rounds of $runs"
  else
    echo "   quillon's outputs byte-identical to xsltproc's ($(stat -c %s "$x_out") bytes); timing $rounds rounds of $runs"
  fi

  jsons=()
  n=${#commands[@]}
  # every program may have been timed by its one run alone
  for ((r = 0; n > 0 && r < rounds; r++)); do
    json="$scratch/$name.round$r.json"
    ordered=()
    for ((k = 0; k < n; k++)); do ordered+=("${commands[$(((r + k) % n))]}"); done
    # hyperfine's warnings about outliers go to the log with its report
    hyperfine -N --style basic --warmup $((r == 0 ? warmup : 0)) --runs "$runs" \
      --export-json "$json" "${ordered[@]}" >>"$scratch/hyperfine.log" 2>&1
    jsons+=("$json")
  done
  summary_args+=("$name" "$(IFS=,; echo "${jsons[*]}")")
done

program_args=()
for p in "${programs[@]}"; do
  c=${p#*|}
  program_args+=(--program "${p%%|*}=${c%% *}")
done
# A run of some workloads keeps the rows of the others from the last table.
keep=()
[ -z "$only" ] || keep=(--keep)
python3 "$root/bench/summarize.py" "${program_args[@]}" --scratch "$scratch" \
  --results "$results" "${keep[@]}" "${summary_args[@]}"
gnuplot -e "datafile='$scratch/results.dat'; outfile='$results/results.png'; programs=${#programs[@]}" \
  "$root/bench/results.gp"
cat "$results/results.md"
echo "chart: $results/results.png"
