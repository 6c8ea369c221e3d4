#!/usr/bin/env bash
# Runs quillon on many stylesheets with its speed-ups on and off and requires
# the same exit status, console output and output bytes. Every run has
# QUILLON_TIMING=1, whose report says how often each speed-up did its work
# ("quillon: speed-up <name>: <count>", named after its switch: for
# QUILLON_NO_KEY_INDEX, key-index).
#
#   tests/speedup_diff.sh <quillon> <speed-ups> workloads <source root>
#   tests/speedup_diff.sh <quillon> <speed-ups> corpus <libxslt tests folder>
#
# <speed-ups> says which switches the program must have, comma-separated:
# "shared" for the rows of docs/speed-ups.md's table that are in both builds,
# "patched" for those of the static program's patched libraries (the table
# of speed-ups in engine/speedups/ is checked against those rows), or a
# switch by its name. Each case runs as built, then with every one of those
# switches set, and the two are compared; then, for each speed-up that
# worked in the run as built, once more with its switch alone, compared
# with the run as built. When every switch set gives other bytes, each
# switch is also tried alone to name the one that does. Each speed-up must
# report in every run that exits 0 or 1, be marked "(switched off)" exactly
# when its switch is set, count 0 then, and have worked in at least one
# case as built: so a switch that nothing reads, or a speed-up that never
# runs, fails the test. The report's lines and the phase times are left out
# of the comparison.
#
# <speed-ups> may instead be =<other quillon>, a build without the speed-up
# (the static program's allocator, link-time and profile-guided optimisation
# are chosen when it is built); the two programs must then also report the
# same use of every speed-up. The test is skipped (77) when either program
# is missing.
# "workloads": the benchmark's stylesheets on small generated documents, and
# the cases in tests/data/speedups/ (each X.xsl with its X.xml).
# "corpus": libxslt's own test stylesheets from its Debian source package
# (`make static` unpacks it); exits 77 (skipped) when that folder is absent.
# QUILLON_TEST_JOBS cases, and then runs with one switch, at a time (default 1).
set -uo pipefail

quillon=$(realpath -m "$1")
speedups=$2
mode=$3
where=$(realpath -m "$4")
jobs=${QUILLON_TEST_JOBS:-1}
table=$(dirname "$0")/../docs/speed-ups.md

# table_switches shared|patched: the switches of that part of the table.
table_switches() {
  local builds
  case $1 in
    shared) builds="both builds" ;;
    patched) builds="static program" ;;
  esac
  sed -n "s/^|.*, $builds | \`\(QUILLON_NO_[A-Z_]*\)=1\` |\$/\1/p" "$table"
}

other=""
switches=()  # the switches under test, or with another program every one
if [ "${speedups#=}" != "$speedups" ]; then
  other=$(realpath -m "${speedups#=}")
  for program in "$quillon" "$other"; do
    [ -x "$program" ] || { echo "no program at $program (\`make static\` builds it): skipped"; exit 77; }
  done
  mapfile -t switches < <(table_switches shared; table_switches patched)
else
  IFS=',' read -ra parts <<<"$speedups"
  for part in "${parts[@]}"; do
    case $part in
      shared|patched)
        mapfile -t found < <(table_switches "$part")
        [ "${#found[@]}" -gt 0 ] || { echo "no $part speed-ups in $table" >&2; exit 2; }
        switches+=("${found[@]}") ;;
      QUILLON_NO_*) switches+=("$part") ;;
      *) echo "unknown speed-ups $part" >&2; exit 2 ;;
    esac
  done
fi

[ -x "$quillon" ] || { echo "no program at $quillon (\`make static\` builds it): skipped"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cases=()  # "stylesheet|document"
# shellcheck source=tests/transform_cases.sh
. "$(dirname "$0")/transform_cases.sh"

case $mode in
  workloads)
    if ! command -v python3 >/dev/null; then echo "no python3 to generate the workloads: skipped"; exit 77; fi
    collect_workload_cases "$where" "$work/docs" || exit 1
    ;;
  corpus)
    if ! collect_corpus_cases "$where" "$work"; then
      echo "no libxslt test corpus at $where (\`make static\` unpacks it): skipped"
      exit 77
    fi
    ;;
  *) echo "unknown mode $mode" >&2; exit 2 ;;
esac

# The speed-up's name in the report: QUILLON_NO_KEY_INDEX gives key-index.
declare -A name_of
for switch in "${switches[@]}"; do
  name=${switch#QUILLON_NO_}
  name=${name,,}
  name_of[$switch]=${name//_/-}
done

# run <folder> <program> <stylesheet> <document> [<switch to set>...]: every
# switch under test is cleared first, so that only the named ones are set.
run() {
  local dir=$1 program=$2 xsl=$3 xml=$4 settings=() switch
  shift 4
  for switch in "${switches[@]}"; do settings+=(-u "$switch"); done
  for switch in "$@"; do settings+=("$switch=1"); done
  mkdir -p "$dir"
  (cd "$dir" && env "${settings[@]}" QUILLON_TIMING=1 timeout 300 "$program" -xsl "$xsl" -xml "$xml" \
     -html out.html >stdout 2>stderr; echo $? >status)
}

# split_report <folder>: moves the phase times out of its stderr (they differ
# from run to run), and with one program the speed-up report too, into
# <folder>.report, so that stderr holds what a run without QUILLON_TIMING
# writes (with two programs, plus the report, which they must share).
# The static program's pages faulted in ahead of the libraries are a
# measure of its memory like the peaks, which its plain twin does not take.
timing_line='^quillon: ((parse stylesheet|parse input|transform|write|free): ([0-9.]+ ms|left to the system), peak memory [0-9.]+ MB|pages faulted ahead: [0-9]+ \([0-9]+ MB\))$'
report_line='^quillon: speed-up [a-z-]+: [0-9]+( \(switched off\))?$'
split_report() {
  local dir=$1 lines=$timing_line
  [ -n "$other" ] || lines="$timing_line|$report_line"
  grep -E "$lines" "$dir/stderr" >"$dir.report" || true
  grep -vE "$lines" "$dir/stderr" >"$dir/stderr.kept" || true
  mv "$dir/stderr.kept" "$dir/stderr"
}

# read_report <folder>: the counts of its run in `count`, keyed by name, and
# "off" in `marked` for those reported as switched off.
declare -A count marked
read_report() {
  local line pattern='^quillon: speed-up ([a-z-]+): ([0-9]+)( \(switched off\))?$'
  count=() marked=()
  while IFS= read -r line; do
    [[ $line =~ $pattern ]] || continue
    count[${BASH_REMATCH[1]}]=${BASH_REMATCH[2]}
    marked[${BASH_REMATCH[1]}]=${BASH_REMATCH[3]:+off}
  done <"$1.report"
}

# The lines a case writes: failures and notes for the reader as they are,
# and for the tally "@written", "@failed", "@used <name>", "@all-differ"
# (with every switch set) and "@alone-differs" (with one).

# compare <folder> <with what>: the run against the one as built.
compare() {
  if ! diff -r "$case_dir/on" "$case_dir/$1" >"$case_dir/$1.diff" 2>&1; then
    echo "DIFFERS with $2: $xsl on $xml"
    head -n 20 "$case_dir/$1.diff"
    echo "@failed"
    return 1
  fi
}

# check_report <folder> <label> [<switch set>...]: the report of a run
# against the switches it had.
check_report() {
  local dir=$1 label=$2 switch name how=$2
  shift 2
  # A line that names the switch set says no more of a run with it alone.
  [ "$label" != "${1:-}=1 alone" ] || how=alone
  local -A given=()
  for switch in "$@"; do given[$switch]=1; done
  read_report "$dir"
  for switch in "${switches[@]}"; do
    name=${name_of[$switch]}
    if [ -z "${count[$name]+reported}" ]; then
      case $(cat "$dir/status") in
        0|1) echo "NO REPORT of speed-up $name ($label): $xsl on $xml"; echo "@failed" ;;
      esac
    elif [ -n "${given[$switch]+set}" ]; then
      if [ "${marked[$name]}" != off ]; then
        echo "NOT SWITCHED OFF: speed-up $name with $switch=1 ($how): $xsl on $xml"; echo "@failed"
      fi
      if [ "${count[$name]}" -ne 0 ]; then
        echo "USED with $switch=1 (${count[$name]} times, $how): $xsl on $xml"; echo "@failed"
      fi
    elif [ "${marked[$name]}" = off ]; then
      echo "SWITCHED OFF without $switch ($label): $xsl on $xml"; echo "@failed"
    fi
  done
}

# Each case is checked in two steps, which run QUILLON_TEST_JOBS at a time:
# as built and with every switch set, and then each run with one switch
# alone, so that a large case's runs alone spread over the workers too. A
# step writes its lines into the case's folder; they are read back in the
# cases' order. Its runs' folders go once nothing compares with them.

# first_runs <case>: as built, and with every switch set or the other
# program; the switches to try alone go into the case's file "alone".
first_runs() {
  local switch name tried=()
  IFS='|' read -r xsl xml <<<"${cases[$1]}"
  case_dir=$work/case$1
  run "$case_dir/on" "$quillon" "$xsl" "$xml"
  split_report "$case_dir/on"
  [ "$(cat "$case_dir/on/status")" != 0 ] || echo "@written"
  if [ -n "$other" ]; then
    run "$case_dir/other" "$other" "$xsl" "$xml"
    split_report "$case_dir/other"
    compare other "$other"
    rm -rf "$case_dir/on" "$case_dir/other"
    return
  fi
  check_report "$case_dir/on" "as built"
  for switch in "${switches[@]}"; do
    name=${name_of[$switch]}
    if [ "${count[$name]:-0}" -gt 0 ]; then
      echo "@used $name"
      echo "$switch" >>"$case_dir/alone"
    fi
  done
  run "$case_dir/off" "$quillon" "$xsl" "$xml" "${switches[@]}"
  split_report "$case_dir/off"
  check_report "$case_dir/off" "every switch set" "${switches[@]}"
  # After a difference every switch alone, to name the one that makes it.
  if ! compare off "every switch set"; then
    echo "@all-differ"
    for switch in "${switches[@]}"; do
      grep -qxF "$switch" "$case_dir/alone" 2>/dev/null || tried+=("$switch")
    done
    printf '%s\n' "${tried[@]}" >>"$case_dir/alone"
  fi
  rm -rf "$case_dir/off"
}

# alone_run <case> <switch>
alone_run() {
  IFS='|' read -r xsl xml <<<"${cases[$1]}"
  case_dir=$work/case$1
  run "$case_dir/$2" "$quillon" "$xsl" "$xml" "$2"
  split_report "$case_dir/$2"
  check_report "$case_dir/$2" "$2=1 alone" "$2"
  compare "$2" "$2=1" || echo "@alone-differs"
  rm -rf "${case_dir:?}/$2"
}

# start <function> <arguments>...: in the background once a worker is free,
# with its lines in the file that the last argument names.
running=0
start() {
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
  local lines=${*: -1}
  "${@:1:$#-1}" >"$lines" 2>&1 &
  running=$((running + 1))
}

for i in "${!cases[@]}"; do
  mkdir -p "$work/case$i"
  start first_runs "$i" "$work/case$i/lines"
done
wait
running=0
for i in "${!cases[@]}"; do
  [ -f "$work/case$i/alone" ] || continue
  while IFS= read -r switch; do
    start alone_run "$i" "$switch" "$work/case$i/lines.$switch"
  done <"$work/case$i/alone"
done
wait
rm -rf "$work"/case*/on

failed=0
succeeded=0
declare -A used_in  # cases whose run as built used the speed-up, by name
declare -A unreported  # runs that ended with 0 or 1 without its report
for i in "${!cases[@]}"; do
  all_differ=0 alone_differs=0
  files=("$work/case$i/lines")
  if [ -f "$work/case$i/alone" ]; then
    while IFS= read -r switch; do files+=("$work/case$i/lines.$switch"); done <"$work/case$i/alone"
  fi
  while IFS= read -r line; do
    case $line in
      @written) succeeded=$((succeeded + 1)) ;;
      @failed) failed=$((failed + 1)) ;;
      @all-differ) all_differ=1 ;;
      @alone-differs) alone_differs=1 ;;
      "@used "*) used_in[${line#@used }]=$((${used_in[${line#@used }]:-0} + 1)) ;;
      # A program built from other sources lacks a speed-up in every run:
      # its first few runs say enough.
      "NO REPORT of speed-up "*)
        name=${line#NO REPORT of speed-up }
        name=${name%% *}
        unreported[$name]=$((${unreported[$name]:-0} + 1))
        [ "${unreported[$name]}" -gt 5 ] || printf '%s\n' "$line" ;;
      *) printf '%s\n' "$line" ;;
    esac
  done < <(cat "${files[@]}")
  [ "$all_differ" -eq 0 ] || [ "$alone_differs" -eq 1 ] ||
    echo "(no one switch alone makes that difference: ${cases[$i]%%|*})"
done

if [ -n "$other" ]; then
  echo "${#cases[@]} transformations ($succeeded written), $failed differing (${speedups#=})"
else
  echo "${#cases[@]} transformations ($succeeded written), $failed failures"
  for switch in "${switches[@]}"; do
    name=${name_of[$switch]}
    echo "speed-up $name used in ${used_in[$name]:-0} as built"
    [ "${unreported[$name]:-0}" -le 5 ] ||
      echo "NO REPORT of speed-up $name in ${unreported[$name]} runs (the first 5 above)"
    # A speed-up that never runs here, or a switch that nothing reads.
    if [ "${used_in[$name]:-0}" -eq 0 ]; then
      echo "FAILED: speed-up $name did not run in any of them"
      failed=$((failed + 1))
    fi
  done
fi
# Most cases must transform: a run where nothing starts proves nothing.
[ "$failed" -eq 0 ] && [ "$succeeded" -gt $((${#cases[@]} / 2)) ]
