#!/usr/bin/env bash
# The manual page formats without a single warning from groff (all warnings
# on) and through man, and has the sections a reader looks for.
# Usage: man_page_test.sh PAGE
set -uo pipefail
page=$1
failed=0

warnings=$(groff -ww -man -Tutf8 -z "$page" 2>&1)
if [ $? -ne 0 ] || [ -n "$warnings" ]; then
  echo "FAIL: groff: $warnings"; failed=1
fi
if command -v man > /dev/null; then
  rendered=$(MANWIDTH=80 man -l "$page" 2> "${TMPDIR:-/tmp}/man_page_test.$$")
  if [ -s "${TMPDIR:-/tmp}/man_page_test.$$" ]; then
    echo "FAIL: man -l: $(cat "${TMPDIR:-/tmp}/man_page_test.$$")"; failed=1
  fi
  rm -f "${TMPDIR:-/tmp}/man_page_test.$$"
else
  rendered=$(groff -man -Tutf8 "$page" 2>/dev/null)
fi
for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES DIAGNOSTICS EXAMPLES \
               NOTES AUTHORS "REPORTING BUGS"; do
  grep -q "^$section\$" <<< "$(sed 's/\x1b\[[0-9;]*m//g; s/.\x08//g' <<< "$rendered")" ||
    { echo "FAIL: no $section section"; failed=1; }
done
[ "$failed" -eq 0 ] && echo "manual page formats cleanly"
exit "$failed"
