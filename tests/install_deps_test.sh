#!/usr/bin/env bash
# scripts/install-deps.sh keeps libxml2 and libxslt at one version each,
# the newest the package lists know: it runs apt only when a package is
# missing or one of the libraries is behind, and warns when they still
# differ. dpkg-query, apt-cache and apt-get are stand-ins here that read and
# write a made-up machine's state, so nothing on this machine changes.
#
#   tests/install_deps_test.sh <install-deps.sh>
set -uo pipefail

script=$(realpath -m "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"

# The state: "PACKAGE VERSION" lines in installed (what dpkg has) and
# candidates (what the lists offer), and a lists folder, empty with
# NO_LISTS=1; apt-get's arguments go to apt.log.
cat >"$work/bin/dpkg-query" <<'EOF'
#!/usr/bin/env bash
format=${2#-f=}; package=$3
version=$(awk -v p="$package" '$1 == p { print $2 }' "$STATE/installed")
[ -n "$version" ] || exit 1
if [ "$format" = '${Status}' ]; then printf 'install ok installed'
else printf 'install ok installed %s' "$version"
fi
EOF
cat >"$work/bin/apt-cache" <<'EOF'
#!/usr/bin/env bash
shift  # policy
for p in "$@"; do
  printf '%s:\n  Installed: %s\n  Candidate: %s\n' "$p" \
    "$(awk -v p="$p" '$1 == p { print $2 }' "$STATE/installed")" \
    "$(awk -v p="$p" '$1 == p { print $2 }' "$STATE/candidates")"
done
EOF
# install takes each named package to its candidate, but those listed in
# held; APT_FAILS=1 makes every run fail.
cat >"$work/bin/apt-get" <<'EOF'
#!/usr/bin/env bash
args=()
for a in "$@"; do case $a in -o|-y|-qq|DPkg::*) ;; *) args+=("$a") ;; esac; done
echo "${args[*]}" >>"$STATE/apt.log"
[ "${APT_FAILS:-0}" = 0 ] || exit 100
[ "${args[0]}" = install ] || exit 0
for p in "${args[@]:1}"; do
  [ "$p" != --only-upgrade ] || continue
  grep -qx "$p" "$STATE/held" 2>/dev/null && continue
  awk -v p="$p" '$1 != p' "$STATE/installed" >"$STATE/next"
  awk -v p="$p" '$1 == p' "$STATE/candidates" >>"$STATE/next"
  mv "$STATE/next" "$STATE/installed"
done
EOF
cat >"$work/bin/apt-config" <<'EOF'
#!/bin/sh
echo "lists='$STATE/lists/'"
EOF
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin"/*

old_xml=2.9.14+dfsg-1.3~deb12u4 new_xml=2.9.14+dfsg-1.3~deb12u6
old_xslt=1.1.35-1+deb12u3 new_xslt=1.1.35-1+deb12u4
tools="cmake 1 make 1 g++ 1 pkg-config 1 dpkg-dev 1 autoconf 1 automake 1 libtool 1 libicu-dev 1"
tools="$tools zlib1g-dev 1 liblzma-dev 1 libgcrypt20-dev 1 libgpg-error-dev 1"
newest="$tools libxml2 $new_xml libxml2-dev $new_xml libxslt1.1 $new_xslt libxslt1-dev $new_xslt xsltproc $new_xslt"

failed=0
# check NAME "INSTALLED" "HELD" ARGS STATUS APT_CALLS TEXT FINAL_XSLT_DEV
# The machine has the pairs of INSTALLED and the lists offer the newest of
# everything; the script is run with ARGS. APT_CALLS are apt-get's calls,
# joined by "; ", TEXT what the output must say, and
# FINAL_XSLT_DEV libxslt1-dev's version afterwards.
check() {
  local name=$1 installed=$2 held=$3 args=$4 status=$5 calls=$6 text=$7 final=$8 got out
  export STATE=$work/$name
  mkdir -p "$STATE"
  printf '%s %s\n' $installed >"$STATE/installed"
  printf '%s %s\n' $newest >"$STATE/candidates"
  printf '%s\n' $held >"$STATE/held"
  : >"$STATE/apt.log"
  mkdir -p "$STATE/lists"
  [ "${NO_LISTS:-0}" = 1 ] || : >"$STATE/lists/deb.debian.org_debian_dists_bookworm_main_binary-amd64_Packages.lz4"
  # shellcheck disable=SC2086 # the arguments are words
  out=$(PATH=$work/bin:$PATH "$script" $args 2>&1)
  got=$?
  [ "$got" = "$status" ] || { echo "FAILED $name: exit status $got, not $status: $out"; failed=1; }
  [ "$(paste -sd';' "$STATE/apt.log" | sed 's/;/; /g')" = "$calls" ] ||
    { echo "FAILED $name: apt-get was called as [$(paste -sd';' "$STATE/apt.log")], not [$calls]"; failed=1; }
  [[ $out == *"$text"* ]] || { echo "FAILED $name: the output does not say '$text': $out"; failed=1; }
  [ "$(awk '$1 == "libxslt1-dev" { print $2 }' "$STATE/installed")" = "$final" ] ||
    { echo "FAILED $name: libxslt1-dev is at $(awk '$1 == "libxslt1-dev" { print $2 }' "$STATE/installed")"; failed=1; }
}

old_xslt_set="libxslt1.1 $old_xslt libxslt1-dev $old_xslt"
present="libxml2 libxml2-dev libxslt1.1 libxslt1-dev"
check current "$newest" "" static 0 "" "" "$new_xslt"
check behind "$tools libxml2 $new_xml libxml2-dev $new_xml $old_xslt_set" "" static 0 \
  "update; install --only-upgrade $present" \
  "upgrading: libxslt1-dev $old_xslt, newest $new_xslt" "$new_xslt"
check missing "$tools libxml2 $old_xml libxml2-dev $old_xml $old_xslt_set" "" "static xsltproc" 0 \
  "update; install xsltproc; install --only-upgrade $present" "installing: xsltproc" "$new_xslt"
check held "$tools libxml2 $new_xml libxml2-dev $new_xml $old_xslt_set xsltproc $old_xslt" \
  "libxslt1-dev" static 0 "update; install --only-upgrade $present xsltproc" \
  "the versions differ: libxslt1.1 $new_xslt libxslt1-dev $old_xslt xsltproc $new_xslt" "$old_xslt"
NO_LISTS=1 check no-lists "$newest" "" static 0 "update; install --only-upgrade $present xsltproc" \
  "no package lists" "$new_xslt"
APT_FAILS=1 check upgrade-fails "$tools libxml2 $new_xml libxml2-dev $new_xml $old_xslt_set" "" \
  static 0 "update" "could not upgrade the libraries; going on with those installed" "$old_xslt"
APT_FAILS=1 check install-fails "$newest" "" "static valgrind" 1 "update" \
  "could not install: valgrind" "$new_xslt"
# The build set alone builds on what is installed: `make demo` asks for no
# root once its packages are there.
check build-behind "$tools libxml2 $new_xml libxml2-dev $new_xml $old_xslt_set" "" build 0 "" "" \
  "$old_xslt"
[ $failed -eq 0 ] && echo "install-deps.sh: every case as expected"
