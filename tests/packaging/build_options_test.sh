#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A configure with BUILD_TESTING=OFF needs none of the test frameworks, and its "all" builds
# exactly the two programs and the libraries they link.
# Usage: build_options_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
scratch=$(mktemp -d /tmp/vidmora-build-options.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

# A test framework that is looked for fails the configure.
cmake -S "$source_dir" -B "$scratch" -G Ninja -DBUILD_TESTING=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_Qt6Test=ON >"$scratch.log" 2>&1 || {
    cat "$scratch.log"; rm -f "$scratch.log"; echo "FAIL: the configure without tests failed"; exit 1; }
rm -f "$scratch.log"

# What "all" links, from ninja's dry run.
built=$(ninja -C "$scratch" -n all | sed -n 's/.*Linking CXX \(executable\|static library\) //p' | sort)
expected=$(sort <<'LIST'
app/libapp.a
app/libcodec_dialogs.a
app/vidmora
audio/libaudio.a
cli/libcli.a
cli/vidmora-rec
engine/libengine.a
filters/libfilters.a
platform/avi/libplatform_avi.a
platform/core/libplatform_core.a
platform/portal/libplatform_portal.a
platform/pulse/libplatform_pulse.a
platform/x11/libplatform_x11.a
selection/libselection.a
LIST
)
if [ "$built" != "$expected" ]; then
    diff <(echo "$expected") <(echo "$built") || true
    echo "FAIL: a build without tests links other than the two programs and their libraries"
    exit 1
fi
echo "a build without tests links: $(echo $built)"
