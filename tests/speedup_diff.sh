#!/usr/bin/env bash
# Runs quillon on many stylesheets twice, once as built and once with one of
# its speed-ups switched off through its environment variable, and requires
# the same exit status, console output and output bytes from both. Both run
# with QUILLON_TIMING=1, whose report says how often each speed-up did its
# work ("quillon: speed-up <name>: <count>", named after the variable: for
# QUILLON_NO_KEY_INDEX, key-index): the speed-up must have worked in at
# least one run as built and in none with its variable set, so a switch
# that nothing reads, or a speed-up that never runs, fails the test. The
# report's lines and the phase times are left out of the comparison.
#
#   tests/speedup_diff.sh <quillon> <OFF_VARIABLE> workloads <source root>
#   tests/speedup_diff.sh <quillon> <OFF_VARIABLE> corpus <libxslt tests folder>
#
# OFF_VARIABLE may instead be =<other quillon>, a build without the speed-up
# (the static program's allocator, link-time and profile-guided optimisation
# are chosen when it is built); the two programs must then also report the
# same use of every speed-up. The test is skipped (77) when either program
# is missing.
# "workloads": the benchmark's stylesheets on small generated documents, and
# the cases in tests/data/speedups/ (each X.xsl with its X.xml).
# "corpus": libxslt's own test stylesheets from its Debian source package
# (`make static` unpacks it); exits 77 (skipped) when that folder is absent.
set -uo pipefail

quillon=$(realpath -m "$1")
variable=$2
mode=$3
where=$(realpath -m "$4")

other=""
if [ "${variable#=}" != "$variable" ]; then
  other=$(realpath -m "${variable#=}")
  for program in "$quillon" "$other"; do
    [ -x "$program" ] || { echo "no program at $program (\`make static\` builds it): skipped"; exit 77; }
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

run() {  # run <folder> <stylesheet> <document> [VAR=1]
  local dir=$1 xsl=$2 xml=$3
  mkdir -p "$dir"
  if [ -n "$other" ] && [ $# -gt 3 ]; then
    (cd "$dir" && env QUILLON_TIMING=1 timeout 300 "$other" -xsl "$xsl" -xml "$xml" -html out.html >stdout 2>stderr; echo $? >status)
  elif [ -n "$other" ]; then
    (cd "$dir" && env QUILLON_TIMING=1 timeout 300 "$quillon" -xsl "$xsl" -xml "$xml" -html out.html >stdout 2>stderr; echo $? >status)
  elif [ $# -gt 3 ]; then
    (cd "$dir" && env QUILLON_TIMING=1 "$4" timeout 300 "$quillon" -xsl "$xsl" -xml "$xml" -html out.html >stdout 2>stderr; echo $? >status)
  else
    (cd "$dir" && env -u "$variable" QUILLON_TIMING=1 timeout 300 "$quillon" -xsl "$xsl" -xml "$xml" -html out.html >stdout 2>stderr; echo $? >status)
  fi
}

# split_report <folder>: moves the phase times out of its stderr (they differ
# from run to run), and with a switch the speed-up report too, into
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

# The speed-up's name in the report: QUILLON_NO_KEY_INDEX gives key-index.
name=$(printf '%s' "${variable#QUILLON_NO_}" | tr 'A-Z_' 'a-z-')
failed=0
succeeded=0
used=0       # cases whose run as built used the speed-up
used_off=0   # cases whose run with the switch used it all the same
unreported=0 # runs that ended with 0 or 1 but did not report it
for c in "${cases[@]}"; do
  IFS='|' read -r xsl xml <<<"$c"
  rm -rf "$work/on" "$work/off" "$work/on.report" "$work/off.report"
  run "$work/on" "$xsl" "$xml"
  run "$work/off" "$xsl" "$xml" "$variable=1"
  split_report "$work/on"
  split_report "$work/off"
  # stderr names the stylesheet and document alike in both runs
  if ! diff -r "$work/on" "$work/off" >"$work/diff" 2>&1; then
    echo "DIFFERS with ${other:-$variable=1}: $xsl on $xml"
    head -n 20 "$work/diff"
    failed=$((failed + 1))
  fi
  [ "$(cat "$work/on/status")" != 0 ] || succeeded=$((succeeded + 1))
  [ -z "$other" ] || continue
  # What each run says of the speed-up: its count, and whether switched off.
  on=$(sed -n "s/^quillon: speed-up $name: \([0-9]*\)\$/\1/p" "$work/on.report")
  off=$(sed -n "s/^quillon: speed-up $name: \([0-9]*\) (switched off)\$/\1/p" "$work/off.report")
  for run_status in "on:$on" "off:$off"; do
    side=${run_status%%:*}
    case $(cat "$work/$side/status") in
      0|1) if [ -z "${run_status#*:}" ]; then
             echo "NO REPORT of speed-up $name ($side): $xsl on $xml"
             unreported=$((unreported + 1))
           fi ;;
    esac
  done
  if [ -n "$off" ] && [ "$off" -ne 0 ]; then
    echo "USED with $variable=1 ($off times): $xsl on $xml"
    used_off=$((used_off + 1))
  fi
  [ -z "$on" ] || [ "$on" -eq 0 ] || used=$((used + 1))
done
if [ -n "$other" ]; then
  echo "${#cases[@]} transformations ($succeeded written), $failed differing (${variable#=})"
else
  echo "${#cases[@]} transformations ($succeeded written), $failed differing ($variable);" \
       "speed-up $name used in $used as built, in $used_off with $variable=1"
  # A speed-up that never runs here, or a switch that nothing reads.
  [ "$used" -gt 0 ] || echo "FAILED: speed-up $name did not run in any of them"
  [ "$used" -gt 0 ] && [ "$used_off" -eq 0 ] && [ "$unreported" -eq 0 ] || failed=$((failed + 1))
fi
# Most cases must transform: a run where nothing starts proves nothing.
[ "$failed" -eq 0 ] && [ "$succeeded" -gt $((${#cases[@]} / 2)) ]
