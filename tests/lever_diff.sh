#!/usr/bin/env bash
# Runs quillon on many stylesheets twice, once as built and once with one of
# its speed-ups switched off through its environment variable, and requires
# the same exit status, console output and output bytes from both.
#
#   tests/lever_diff.sh <quillon> <OFF_VARIABLE> workloads <source root>
#   tests/lever_diff.sh <quillon> <OFF_VARIABLE> corpus <libxslt tests folder>
#
# OFF_VARIABLE may instead be =<other quillon>, a build without the speed-up
# (the static program's allocator is chosen when it is linked); the test is
# skipped (77) when either program is missing.
# "workloads": the benchmark's stylesheets on small generated documents, and
# the cases in tests/data/levers/ (each X.xsl with its X.xml).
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

add_pairs_in() {  # every X.xsl beside an X.xml (or ../docs/X.xml)
  local dir=$1 xsl base
  for xsl in "$dir"/*.xsl; do
    [ -f "$xsl" ] || continue
    base=${xsl%.xsl}
    if [ -f "$base.xml" ]; then cases+=("$xsl|$base.xml")
    elif [ -f "$dir/../docs/$(basename "$base").xml" ]; then
      cases+=("$xsl|$dir/../docs/$(basename "$base").xml")
    fi
  done
}

case $mode in
  workloads)
    if ! command -v python3 >/dev/null; then echo "no python3 to generate the workloads: skipped"; exit 77; fi
    python3 "$where/bench/gen_workloads.py" "$work/docs" --catalog-mb 1 --book-mb 1 \
      --groups-mb 1 --records 3000 --table-rows 90000 >/dev/null || exit 1
    cases+=("$where/bench/tiny.xsl|$work/docs/tiny.xml"
            "$where/bench/catalog.xsl|$work/docs/catalog-1mb.xml"
            "$where/bench/catalog.xsl|$work/docs/catalog-groups-1mb.xml"
            "$where/bench/sort.xsl|$work/docs/sort-3000.xml"
            # Enough rows for the ID table to be rebuilt (past 65536 ids).
            "$where/bench/table.xsl|$work/docs/table-90000.xml")
    docbook=/usr/share/xml/docbook/stylesheet/docbook-xsl/html/docbook.xsl
    [ -f "$docbook" ] && cases+=("$docbook|$work/docs/book.xml")
    add_pairs_in "$where/tests/data/levers"
    ;;
  corpus)
    if [ ! -d "$where/REC" ] || [ ! -d "$where/general" ]; then
      echo "no libxslt test corpus at $where (\`make static\` unpacks it): skipped"
      exit 77
    fi
    for dir in "$where"/*/ "$where"/exslt/*/; do add_pairs_in "${dir%/}"; done
    # XSLTMark's stylesheets that read a generated database of rows.
    if command -v perl >/dev/null && [ -f "$where/XSLTMark/dbgen.pl" ]; then
      perl "$where/XSLTMark/dbgen.pl" 100 >"$work/db100.xml"
      perl "$where/XSLTMark/dbgen.pl" 1000 >"$work/db1000.xml"
      while read -r name db; do
        [ -f "$where/XSLTMark/$name.xsl" ] && cases+=("$where/XSLTMark/$name.xsl|$work/$db")
      done < <(sed -n 's/^\([a-z0-9]*\):[ \t]*\(db100\|db1000\)\.xml.*/\1 \2.xml/p' \
                 "$where/XSLTMark/Makefile.am" | sed 's/db10000/db1000/')
    fi
    ;;
  *) echo "unknown mode $mode" >&2; exit 2 ;;
esac

run() {  # run <folder> <stylesheet> <document> [VAR=1]
  local dir=$1 xsl=$2 xml=$3
  mkdir -p "$dir"
  if [ -n "$other" ] && [ $# -gt 3 ]; then
    (cd "$dir" && timeout 300 "$other" -xsl "$xsl" -xml "$xml" -html out.html >stdout 2>stderr; echo $? >status)
  elif [ -n "$other" ]; then
    (cd "$dir" && timeout 300 "$quillon" -xsl "$xsl" -xml "$xml" -html out.html >stdout 2>stderr; echo $? >status)
  elif [ $# -gt 3 ]; then
    (cd "$dir" && env "$4" timeout 300 "$quillon" -xsl "$xsl" -xml "$xml" -html out.html >stdout 2>stderr; echo $? >status)
  else
    (cd "$dir" && env -u "$variable" timeout 300 "$quillon" -xsl "$xsl" -xml "$xml" -html out.html >stdout 2>stderr; echo $? >status)
  fi
}

failed=0
succeeded=0
for c in "${cases[@]}"; do
  IFS='|' read -r xsl xml <<<"$c"
  rm -rf "$work/on" "$work/off"
  run "$work/on" "$xsl" "$xml"
  run "$work/off" "$xsl" "$xml" "$variable=1"
  # stderr names the stylesheet and document alike in both runs
  if ! diff -r "$work/on" "$work/off" >"$work/diff" 2>&1; then
    echo "DIFFERS with ${other:-$variable=1}: $xsl on $xml"
    head -n 20 "$work/diff"
    failed=$((failed + 1))
  fi
  [ "$(cat "$work/on/status")" != 0 ] || succeeded=$((succeeded + 1))
done
echo "${#cases[@]} transformations ($succeeded written), $failed differing ($variable)"
# Most cases must transform: a run where nothing starts proves nothing.
[ "$failed" -eq 0 ] && [ "$succeeded" -gt $((${#cases[@]} / 2)) ]
