# The transformations that the differential tests run, as "stylesheet|document"
# entries of the array `cases`, which the caller declares. Sourced.

# add_pairs_in FOLDER: every X.xsl beside an X.xml (or ../docs/X.xml).
add_pairs_in() {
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

# collect_workload_cases SOURCE_ROOT DOCS: the benchmark's stylesheets on
# small documents generated into DOCS, a DocBook book and a DocBook 5 one
# (assembled by XInclude) when the stylesheets are installed, and the cases
# in tests/data/speedups/. Fails without python3.
collect_workload_cases() {
  local root=$1 docs=$2 docbook=/usr/share/xml/docbook/stylesheet/docbook-xsl/html/docbook.xsl
  local docbook5=/usr/share/xml/docbook/stylesheet/docbook-xsl-ns/html
  command -v python3 >/dev/null || { echo "no python3 to generate the workloads"; return 1; }
  python3 "$root/bench/gen_workloads.py" "$docs" --catalog-mb 1 --book-mb 1 \
    --groups-mb 1 --records 3000 --table-rows 90000 >/dev/null || return 1
  cases+=("$root/bench/tiny.xsl|$docs/tiny.xml"
          "$root/bench/catalog.xsl|$docs/catalog-1mb.xml"
          "$root/bench/catalog.xsl|$docs/catalog-groups-1mb.xml"
          "$root/bench/sort.xsl|$docs/sort-3000.xml"
          # Enough rows for the ID table to be rebuilt (past 65536 ids).
          "$root/bench/table.xsl|$docs/table-90000.xml")
  [ ! -f "$docbook" ] || cases+=("$docbook|$docs/book.xml")
  # A DocBook 5 book assembled by XInclude, on one page and in chunks.
  [ ! -d "$docbook5" ] || cases+=("$docbook5/docbook.xsl|$root/tests/data/docbook5/book.xml"
                                  "$docbook5/chunk.xsl|$root/tests/data/docbook5/book.xml")
  add_pairs_in "$root/tests/data/speedups"
}

# collect_corpus_cases TESTS WORK: libxslt's own test stylesheets from its
# Debian source package, and XSLTMark's on databases generated into WORK.
# Fails when TESTS holds no corpus.
collect_corpus_cases() {
  local where=$1 work=$2 dir name db
  [ -d "$where/REC" ] && [ -d "$where/general" ] || return 1
  for dir in "$where"/*/ "$where"/exslt/*/; do add_pairs_in "${dir%/}"; done
  if command -v perl >/dev/null && [ -f "$where/XSLTMark/dbgen.pl" ]; then
    perl "$where/XSLTMark/dbgen.pl" 100 >"$work/db100.xml"
    perl "$where/XSLTMark/dbgen.pl" 1000 >"$work/db1000.xml"
    while read -r name db; do
      [ -f "$where/XSLTMark/$name.xsl" ] && cases+=("$where/XSLTMark/$name.xsl|$work/$db")
    done < <(sed -n 's/^\([a-z0-9]*\):[ \t]*\(db100\|db1000\)\.xml.*/\1 \2.xml/p' \
               "$where/XSLTMark/Makefile.am" | sed 's/db10000/db1000/')
  fi
  return 0
}
