#!/usr/bin/env bash
# Runs at once that share files and folders never fail each other, as 300
# xsltproc runs would not: every run's exit status is its own (0 for a run
# that can succeed, 1 for one that fails on purpose), and every file that
# the successful runs wrote is whole.
#
#  1. rounds of 300 runs writing the same page and the same side documents in new
#     folders (the last rename wins);
#  2. the page moved away to the name of the run's side document while the
#     run waits (its file now there: another program's doing, no clash);
#  3. rounds of successful runs writing into new folders while failing runs
#     make the same folders and remove them again.
#
# Usage: concurrent_runs_test.sh QUILLON
# Exits 77 (skipped) when there is no such program (the static one before
# `make static`).
set -uo pipefail

program=${1:?usage: concurrent_runs_test.sh QUILLON}
[ -x "$program" ] || { echo "SKIP: no program at $program"; exit 77; }
jobs=${CONCURRENT_RUNS_JOBS:-8}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 1
failed=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }

xsl_head='<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
  xmlns:exsl="http://exslt.org/common" extension-element-prefixes="exsl">
<xsl:output method="text"/>'
# 64 KB per file, so that a file caught half-written shows.
printf '<list>%s</list>\n' "$(head -c 65536 /dev/zero | tr '\0' 'x')" > d.xml
whole=$(head -c 65536 /dev/zero | tr '\0' 'x')

# Runs one quillon per line of stdin ("<xsl> <page>"), nJobs at once; each
# run's exit status lands in status/<n>.
run_all() {
  rm -rf status && mkdir status
  nl -ba | xargs -P "$jobs" -L 1 sh -c \
    '"$0" -xsl "$2" -xml d.xml -html "$3" >/dev/null 2>status/$1.err; echo $? > status/$1' \
    "$program"
}
# Every run of the list exited with the status wanted.
expect_status() {
  local wanted=$1 what=$2 n=0 f
  for f in status/*[0-9]; do
    [ "$(cat "$f")" = "$wanted" ] || {
      n=$((n + 1))
      [ $n -le 3 ] && echo "  run ${f#status/}: exit $(cat "$f"): $(tail -n 1 "$f.err")"
    }
  done
  [ $n -eq 0 ] || fail "$what: $n runs did not exit $wanted"
}
expect_whole() {
  local file
  for file in "$@"; do
    [ "$(cat "$file" 2>/dev/null)" = "$whole" ] || fail "$file is not whole"
  done
}
expect_no_temporary() {
  local left
  left=$(find . -name '.quillon-*' | head -n 3)
  [ -z "$left" ] || fail "$1: temporary files left: $left"
}

# 1. One page and its side documents, 300 times at once.
cat > same.xsl <<XSL
$xsl_head
<xsl:template match="/">
<exsl:document href="side1.txt" method="text"><xsl:value-of select="list"/></exsl:document>
<exsl:document href="new/deep/side2.txt" method="text"><xsl:value-of select="list"/></exsl:document>
<xsl:value-of select="list"/></xsl:template></xsl:stylesheet>
XSL
mkdir o
for round in $(seq 4); do
  rm -rf o/*
  for _ in $(seq 300); do echo "same.xsl o/page.html"; done | run_all
  expect_status 0 "round $round of 300 runs writing the same files"
  expect_whole o/page.html o/side1.txt o/new/deep/side2.txt
  expect_no_temporary "round $round of 300 runs writing the same files"
done

# 2. While the run waits on its standard error (a pipe nobody reads yet),
# the page is moved to the name the run's side document will have, and a
# new page takes its place: the side document's name now holds the file
# that the run once saw as its page.
cat > moved.xsl <<XSL
$xsl_head
<xsl:template match="/"><xsl:message>ready</xsl:message>
<xsl:message><xsl:value-of select="list"/></xsl:message>
<exsl:document href="new.txt" method="text"><xsl:value-of select="list"/></exsl:document>
<xsl:value-of select="list"/></xsl:template></xsl:stylesheet>
XSL
mkdir p
mkfifo err
for round in $(seq 5); do
  rm -f p/*
  echo old > p/page.html
  "$program" -xsl moved.xsl -xml d.xml -html p/page.html >/dev/null 2>err &
  pid=$!
  exec 3<err
  line=
  while [ "$line" != ready ] && read -r line <&3; do :; done
  mv p/page.html p/new.txt && echo other > p/page.html
  cat <&3 > err.log
  exec 3<&-
  wait $pid
  status=$?
  [ $status -eq 0 ] || fail "moved page, round $round: exit $status: $(tail -n 1 err.log)"
  expect_whole p/page.html p/new.txt
done

# 3. Rounds of 10 runs that write into new/sub/deeper/ and 2 that make the
# same folders, then stop: whatever the failing runs remove, the others'
# files land.
cat > good.xsl <<XSL
$xsl_head
<xsl:template match="/">
<exsl:document href="new/sub/deeper/x.html" method="text"><xsl:value-of select="list"/></exsl:document>
<xsl:value-of select="list"/></xsl:template></xsl:stylesheet>
XSL
cat > bad.xsl <<XSL
$xsl_head
<xsl:template match="/">
<exsl:document href="new/sub/deeper/a.html" method="text">a</exsl:document>
<xsl:message terminate="yes">stop</xsl:message></xsl:template></xsl:stylesheet>
XSL
mkdir r
for round in $(seq 40); do
  rm -rf r/*
  { for i in $(seq 12); do
      if [ $((i % 6)) -eq 1 ]; then echo "bad.xsl r/bad.html"; else echo "good.xsl r/good.html"; fi
    done; } | run_all
  for n in 1 7; do
    [ "$(cat status/$n)" = 1 ] || fail "round $round: failing run $n exited $(cat status/$n)"
    rm -f status/$n
  done
  expect_status 0 "round $round of runs beside failing ones"
  expect_whole r/good.html r/new/sub/deeper/x.html
  [ ! -e r/bad.html ] && [ ! -e r/new/sub/deeper/a.html ] || fail "round $round: a failing run left its files"
  expect_no_temporary "round $round"
done

if [ $failed -ne 0 ]; then
  echo "FAILED: $failed problem(s) with $program"
  exit 1
fi
echo "ok: runs at once never failed each other ($program)"
