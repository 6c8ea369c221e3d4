#!/usr/bin/env bash
# quillon uses no C++ stream. The first stream a process makes builds the
# C++ library's locale, every facet of it: about half a megabyte of the
# library's code and tables made resident, more than a small transformation
# needs for all its own work, and it put the program's peak memory above
# xsltproc's. Text is read with read(2) and formatted with snprintf instead.
# Checked on what the program takes from the shared C++ library, which is
# what a stream anywhere in it, on any path, would add.
#
#   tests/no_streams_test.sh <quillon>
set -uo pipefail

program=$1
[ -x "$program" ] || { echo "no program at $program"; exit 1; }
command -v nm >/dev/null || { echo "no nm to list the program's symbols: skipped"; exit 77; }

imports=$(nm -D -C --undefined-only "$program") || { echo "nm could not read $program"; exit 1; }
if ! grep -q 'GLIBCXX' <<<"$imports"; then
  echo "$program takes nothing from a shared C++ library (a static build): skipped"
  exit 77
fi
streams=$(grep -E 'std::(locale|ios_base|basic_(ios|streambuf|filebuf|stringbuf|[io]?stream|[io]?fstream|[io]?stringstream|fstream)\b|getline)' \
            <<<"$imports")
if [ -n "$streams" ]; then
  echo "FAIL: $program uses C++ streams, which build the C++ locale:"
  echo "$streams"
  exit 1
fi
echo "ok: no C++ stream in $program"
