#!/usr/bin/env bash
# Installs the build into a scratch folder as a package would (prefix /usr)
# and checks it there.
# Usage: check_install_tree.sh <build folder> <check-install> <version>
set -euo pipefail
build=$1
check=$2
version=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
DESTDIR="$scratch" cmake --install "$build" --prefix /usr >/dev/null
"$check" "$scratch" /usr "$version"
