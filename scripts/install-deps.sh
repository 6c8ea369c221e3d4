#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, and only those
# that are missing. Extra packages may be named as arguments.
set -euo pipefail

packages=(cmake make g++ pkg-config libxml2-dev libxslt1-dev libgtest-dev
          libbenchmark-dev xsltproc docbook-xsl groff-base valgrind "$@")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${missing[@]}"
