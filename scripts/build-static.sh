#!/usr/bin/env bash
# Builds the static release program, its tarball and its plain twin into
# FOLDER (default build-static), for `make static`.
#
#   scripts/build-static.sh [FOLDER [CMAKE_OPTION...]]
#
# Environment: PGO=OFF builds without profile-guided optimisation (default
# ON); JOBS, the parallel jobs of each build (default 2). Every CMake
# configuration gets the CMAKE_OPTIONs.
#
#   FOLDER/quillon        the release program (with FOLDER/quillon-*.tar.gz)
#   FOLDER/plain/quillon  the same program with every build-time speed-up off:
#                         the C library's allocator, no link-time or
#                         profile-guided optimisation; tests compare the two
#   FOLDER/deps           the libraries without a profile (the plain
#                         program's, and the release program's under PGO=OFF)
#   FOLDER/pgo            the counting program and its libraries, and the
#                         profile it made (see make_profile)
#   FOLDER/deps-pgo       the libraries compiled with that profile
#
# Each step keeps what is up to date: the libraries' script its stamp, CMake
# its objects, and a profile is made again only when the counting program or
# the training below has changed.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-build-static}" && cd "${1:-build-static}" && pwd)
shift || true
config=(-DQUILLON_STATIC=ON -DQUILLON_BUILD_TESTS=OFF -DQUILLON_BUILD_BENCH=OFF "$@")
jobs=${JOBS:-2}
pgo=${PGO:-ON}
case $pgo in ON|OFF) ;; *) echo "build-static: PGO must be ON or OFF, not '$pgo'" >&2; exit 2 ;; esac

# build FOLDER TARGETS CMAKE_OPTION...: configures quillon in FOLDER and
# builds the targets.
build() {
  local folder=$1 targets=$2
  shift 2
  cmake -S "$root" -B "$folder" "${config[@]}" "$@"
  # shellcheck disable=SC2086 # the targets are words
  cmake --build "$folder" -j "$jobs" --target $targets
}

# train PROGRAM FOLDER: runs PROGRAM on small workloads like the benchmark's
# (bench/xslt-bench.sh): the tiny page, both kinds of catalog, a sort, a
# table, a DocBook book when the stylesheets are installed, and XSLTMark's
# stylesheets from libxslt's source package. Under a minute with counters.
train() {
  local program=$1 folder=$2 xsltmark=$out/pgo/deps/work/src/libxslt/tests/XSLTMark
  local cases=() xsl xml name db rows start=$SECONDS
  python3 "$root/bench/gen_workloads.py" "$folder" --catalog-mb 2 --groups-mb 2 \
    --records 20000 --table-rows 20000 --book-mb 1 >/dev/null
  cases+=("$root/bench/tiny.xsl|$folder/tiny.xml"
          "$root/bench/catalog.xsl|$folder/catalog-2mb.xml"
          "$root/bench/catalog.xsl|$folder/catalog-groups-2mb.xml"
          "$root/bench/sort.xsl|$folder/sort-20000.xml"
          "$root/bench/table.xsl|$folder/table-20000.xml")
  xsl=/usr/share/xml/docbook/stylesheet/docbook-xsl/html/docbook.xsl
  [ ! -f "$xsl" ] || cases+=("$xsl|$folder/book.xml")
  # Each stylesheet on its own document, or on a database ten times the size
  # that XSLTMark's makefile gives it, so that these short runs count too.
  for rows in 1000 10000 100000; do perl "$xsltmark/dbgen.pl" $rows >"$folder/db$rows.xml"; done
  for xsl in "$xsltmark"/*.xsl; do
    name=$(basename "$xsl" .xsl)
    db=$(sed -n "s/^$name:[ \t]*db\([0-9]*\)\.xml.*/\1/p" "$xsltmark/Makefile.am")
    if [ -f "${xsl%.xsl}.xml" ]; then cases+=("$xsl|${xsl%.xsl}.xml")
    elif [ -n "$db" ]; then cases+=("$xsl|$folder/db${db}0.xml")
    fi
  done
  for c in "${cases[@]}"; do
    IFS='|' read -r xsl xml <<<"$c"
    # A stylesheet that fails still counts what it ran.
    (cd "$folder" && "$program" -xsl "$xsl" -xml "$xml" -html out.html >/dev/null 2>&1) || true
  done
  echo "static build: trained on ${#cases[@]} transformations in $((SECONDS - start)) s"
}

# make_profile: sets $profile to a folder of counts for the libraries, the
# allocator and quillon. The counting build is the release build without
# LTO (the counters are placed before LTO would act), in FOLDER/pgo; it
# writes its counts into FOLDER/pgo/counts. The finished profile is copied
# to a folder named after what made it, so that a changed profile changes
# the compiler options of everything built with it, and with them its
# stamps.
make_profile() {
  local counts=$out/pgo/counts id
  "$root/scripts/build-static-deps.sh" --profile-generate "$counts" "$out/pgo/deps"
  build "$out/pgo" quillon -DQUILLON_STATIC_DEPS="$out/pgo/deps" -DQUILLON_LTO=OFF \
    -DQUILLON_PROFILE_GENERATE="$counts" -DQUILLON_PROFILE_USE=
  id=$(cat "$out/pgo/quillon" "$0" "$root/bench/gen_workloads.py" "$root"/bench/*.xsl |
       sha256sum | cut -c1-16)
  profile=$out/pgo/profile-$id
  if [ -d "$profile" ]; then
    echo "static build: profile up to date in $profile"
    return
  fi
  rm -rf "$counts" "$out/pgo/train" "$out"/pgo/profile-*
  mkdir -p "$out/pgo/train"
  train "$out/pgo/quillon" "$out/pgo/train"
  # Counts must have come from every part; none would mean that the program
  # ended without writing them, or wrote them where the next build will not
  # look.
  for part in 'work#src#libxml2#' 'work#src#libxslt#libxslt#' 'work#src#mimalloc#' 'engine#'; do
    if ! compgen -G "$counts/$part*.gcda" >/dev/null; then
      echo "build-static: the counting program wrote no counts for ${part//#//} into $counts" >&2
      exit 1
    fi
  done
  cp -r "$counts" "$profile.tmp"
  mv "$profile.tmp" "$profile"
  rm -rf "$out/pgo/train"
  echo "static build: profile of $(find "$profile" -name '*.gcda' | wc -l) objects in $profile"
}

"$root/scripts/build-static-deps.sh" "$out/deps"
build "$out/plain" quillon -DQUILLON_STATIC_DEPS="$out/deps" -DQUILLON_MIMALLOC=OFF \
  -DQUILLON_LTO=OFF -DQUILLON_PROFILE_USE=
if [ "$pgo" = ON ]; then
  make_profile
  "$root/scripts/build-static-deps.sh" --profile-use "$profile" "$out/deps-pgo"
  build "$out" "quillon quillon_tarball" -DQUILLON_STATIC_DEPS="$out/deps-pgo" \
    -DQUILLON_PROFILE_USE="$profile"
else
  build "$out" "quillon quillon_tarball" -DQUILLON_STATIC_DEPS="$out/deps" -DQUILLON_PROFILE_USE=
fi
