#!/usr/bin/env bash
# Runs quillon and Debian's xsltproc on the same transformations and requires
# the same outcome: both succeed with the same output bytes (and the same side
# documents), or both fail. Differences that are known and explained are
# listed in tests/reference_differences.txt; a listed case that no longer
# differs fails the test too, so that the list stays true.
#
#   tests/reference_diff.sh <quillon> <xsltproc> <source root> <libxslt tests folder> [<sets>]
#
# The cases, in sets: libxslt's own test corpus ("corpus", left out when
# `make static` has not unpacked it), the benchmark's stylesheets on small
# generated documents with the speed-up cases of tests/data/speedups/
# ("workloads"), the speed-up cases alone ("speedups"), and
# tests/data/reference/ ("reference": every extension function and
# encoding). <sets> names those to run, separated by spaces; all but
# "speedups" (which "workloads" holds) when none is given. Exits 77 (skipped)
# when quillon is missing: the release program exists only after
# `make static`.
set -uo pipefail

quillon=$(realpath -m "$1")
xsltproc=$2
root=$(realpath -m "$3")
corpus=$(realpath -m "$4")
sets=${5:-workloads reference corpus}
expected=$root/tests/reference_differences.txt

[ -x "$quillon" ] || { echo "no program at $quillon (\`make static\` builds it): skipped"; exit 77; }
command -v "$xsltproc" >/dev/null || { echo "no $xsltproc to compare with: skipped"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/transform_cases.sh
. "$root/tests/transform_cases.sh"
cases=()
for set in $sets; do
  case $set in
    workloads) collect_workload_cases "$root" "$work/docs" || exit 1 ;;
    speedups) add_pairs_in "$root/tests/data/speedups" ;;
    reference) add_pairs_in "$root/tests/data/reference" ;;
    corpus)
      collect_corpus_cases "$corpus" "$work" ||
        echo "no libxslt test corpus at $corpus (\`make static\` unpacks it): its cases are left out" ;;
    *) echo "reference_diff: no set of cases named '$set'" >&2; exit 2 ;;
  esac
done

# The name of a case in the list of expected differences: the stylesheet's
# path below the corpus or the source root.
case_name() {
  local xsl=$1
  case $xsl in
    "$corpus"/*) echo "corpus/${xsl#"$corpus"/}" ;;
    "$root"/*) echo "${xsl#"$root"/}" ;;
    *) basename "$xsl" ;;
  esac
}

# Each program runs in a folder of its own, which then holds the output and
# every side document it wrote, and nothing else.
run_quillon() {
  (cd "$1" && timeout 300 "$quillon" -xsl "$2" -xml "$3" -html out.html >../quillon.log 2>&1)
}
# quillon processes XInclude in the input and in document()'s documents
# unless told not to, as xsltproc does with --xinclude.
run_xsltproc() {
  (cd "$1" && timeout 300 "$xsltproc" --nonet --xinclude -o out.html "$2" "$3" >../xsltproc.log 2>&1)
}

declare -A listed=()
while IFS=$'\t' read -r name _; do
  [ -n "$name" ] && [ "${name#\#}" = "$name" ] && listed[$name]=1
done <"$expected"

failed=0 differing=0 written=0
for c in "${cases[@]}"; do
  IFS='|' read -r xsl xml <<<"$c"
  name=$(case_name "$xsl")
  rm -rf "$work/q" "$work/x"
  mkdir -p "$work/q" "$work/x"
  run_quillon "$work/q" "$xsl" "$xml"
  q_status=$?
  run_xsltproc "$work/x" "$xsl" "$xml"
  x_status=$?
  # xsltproc writes no file for an empty result, quillon an empty one.
  [ -f "$work/x/out.html" ] || [ ! -f "$work/q/out.html" ] || [ -s "$work/q/out.html" ] ||
    rm -f "$work/q/out.html"
  why=""
  if [ "$q_status" -eq 0 ] && [ "$x_status" -eq 0 ]; then
    written=$((written + 1))
    diff -r "$work/q" "$work/x" >"$work/diff" 2>&1 || why="the outputs differ"
  elif [ "$q_status" -eq 0 ] || [ "$x_status" -eq 0 ]; then
    why="quillon exits $q_status, xsltproc $x_status"
  fi
  if [ -n "$why" ]; then
    differing=$((differing + 1))
    if [ -n "${listed[$name]:-}" ]; then
      listed[$name]=seen
    else
      echo "DIFFERS ($why): $name on $xml"
      if [ "$why" = "the outputs differ" ]; then head -n 20 "$work/diff"
      else tail -n 5 "$work/quillon.log" "$work/xsltproc.log"
      fi
      failed=$((failed + 1))
    fi
  elif [ "${listed[$name]:-}" = 1 ]; then
    echo "AGREES, but is listed in $(basename "$expected"): $name"
    failed=$((failed + 1))
  fi
done
echo "${#cases[@]} transformations ($written written by both), $differing differing," \
     "$failed of them unexpectedly"
[ "$failed" -eq 0 ] && [ "$written" -gt $((${#cases[@]} / 2)) ]
