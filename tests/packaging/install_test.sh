#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# `cmake --install` into a scratch prefix lays out a tree that check_installed_tree.sh accepts.
# Usage: install_test.sh BUILD_DIR APPLICATION_ID VERSION
set -euo pipefail
build_dir=$1
scratch=$(mktemp -d /tmp/vidmora-install.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build_dir" --prefix "$scratch/usr" >/dev/null
bash "$(dirname "$0")/check_installed_tree.sh" "$scratch/usr" "$2" "$3"
