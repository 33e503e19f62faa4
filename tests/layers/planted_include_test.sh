#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/check-layers passes on a copy of the sources, then names exactly the two includes
# planted into the copy: platform/core reaching up to the engine, and filters reaching across
# to its sibling audio.
set -euo pipefail
top=$1
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
for folder in app cli engine selection filters audio platform; do
  cp -r "$top/$folder" "$copy/"
done

if ! "$top/scripts/check-layers" "$copy"; then
  echo "FAIL: the sources as they are already break the layers"
  exit 1
fi

sed -i '1a #include "engine/orvane.h"' "$copy/platform/core/stream.h"
echo '#include "audio/wave_format.h"' >>"$copy/filters/rotation.cpp"
expected="filters/rotation.cpp:$(wc -l <"$copy/filters/rotation.cpp"): #include \"audio/wave_format.h\"
platform/core/stream.h:2: #include \"engine/orvane.h\""

status=0
report=$("$top/scripts/check-layers" "$copy") || status=$?
if [ "$status" -eq 0 ] || [ "$report" != "$expected" ]; then
  echo "FAIL: check-layers exited with $status and reported:"
  echo "$report"
  echo "instead of:"
  echo "$expected"
  exit 1
fi
echo "check-layers names the planted includes"
