#!/usr/bin/env bash
# Where the peak memory of a run is: what is resident of each file the
# process maps (the program, each shared library) and of its anonymous
# memory at the moment it exits, for quillon and for xsltproc on the same
# stylesheet and document. Neither gives memory back before the end, so
# this is the peak that /usr/bin/time reports, taken apart. On a small
# transformation most of it is library code: a file page counts once it is
# mapped, and the kernel maps up to 16 pages around each one touched.
#
#   bench/resident-pages.sh <quillon> <xsl file> <xml file>
#
# Each program stops under gdb at its exit_group(2), with address space
# randomisation off, as gdb runs programs, so that runs compare page for page.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -eq 3 ] || { echo "usage: $0 <quillon> <xsl file> <xml file>" >&2; exit 2; }
quillon=$(realpath "$1")
xsl=$(realpath "$2")
xml=$(realpath "$3")
"$root/scripts/install-deps.sh" gdb xsltproc python3 >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/at-exit.py" <<'PY'
import gdb, os
gdb.execute('set pagination off')
gdb.execute('catch syscall exit_group', to_string=True)
gdb.execute('run', to_string=True)
pid = gdb.selected_inferior().pid
with open(os.environ['RESIDENT_OUT'], 'w') as out:
    name = ''
    for line in open('/proc/%d/smaps' % pid):
        fields = line.split()
        if '-' in fields[0] and not fields[0].endswith(':'):
            name = os.path.basename(fields[5]) if len(fields) > 5 else '[anonymous]'
        elif fields[0] == 'Rss:':
            out.write('%s %s\n' % (name, fields[1]))
    for line in open('/proc/%d/status' % pid):
        if line.startswith('VmHWM:'):
            out.write('peak(VmHWM) %s\n' % line.split()[1])
gdb.execute('kill', to_string=True)
PY

resident() {  # resident <out> <command...>
  local out=$1
  shift
  RESIDENT_OUT=$out gdb -q -batch -x "$work/at-exit.py" --args "$@" >/dev/null 2>&1
  [ -s "$out" ] || { echo "gdb could not stop $1 at its exit" >&2; exit 1; }
}
(cd "$work" && resident "$work/quillon.kb" "$quillon" -xsl "$xsl" -xml "$xml" -html quillon.html)
(cd "$work" && resident "$work/xsltproc.kb" xsltproc -o xsltproc.html "$xsl" "$xml")
cmp -s "$work/quillon.html" "$work/xsltproc.html" || echo "note: the two outputs differ"

python3 - "$work/quillon.kb" "$work/xsltproc.kb" <<'PY'
import collections, sys
def load(path):
    kb = collections.Counter()
    for line in open(path):
        name, value = line.rsplit(' ', 1)
        kb[name] += int(value)
    return kb
quillon, xsltproc = load(sys.argv[1]), load(sys.argv[2])
# The programs themselves on one row, so that the libraries line up.
for kb, own in ((quillon, 'quillon'), (xsltproc, 'xsltproc')):
    for name in [n for n in kb if n.startswith(own)]:
        kb['(the program)'] += kb.pop(name)
peak = 'peak(VmHWM)'
print('%-28s %10s %10s %10s' % ('resident at exit, KB', 'quillon', 'xsltproc', 'difference'))
rows = sorted((n for n in set(quillon) | set(xsltproc) if n != peak),
              key=lambda n: -abs(quillon[n] - xsltproc[n]))
for name in rows:
    if quillon[name] or xsltproc[name]:
        print('%-28s %10d %10d %+10d' % (name, quillon[name], xsltproc[name],
                                         quillon[name] - xsltproc[name]))
total_q = sum(quillon[n] for n in rows)
total_x = sum(xsltproc[n] for n in rows)
print('%-28s %10d %10d %+10d' % ('all', total_q, total_x, total_q - total_x))
print('%-28s %10d %10d %+10d' % (peak, quillon[peak], xsltproc[peak], quillon[peak] - xsltproc[peak]))
PY
