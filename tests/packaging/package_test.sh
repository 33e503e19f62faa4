#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package made from the build folder holds the programs (stripped), the desktop's
# files, the manual pages, the completion and the copyright file, has its dependencies from the
# programs, and its unpacked files pass check_installed_tree.sh: both programs run from there.
# Usage: package_test.sh BUILD_DIR APPLICATION_ID VERSION
set -uo pipefail
build_dir=$1
id=$2
version=$3
scratch=$(mktemp -d /tmp/vidmora-package.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

if ! cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log"
    echo "FAIL: cpack made no package"
    exit 1
fi
deb=$scratch/vidmora_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { ls "$scratch"; echo "FAIL: no $(basename "$deb")"; exit 1; }
echo "$(basename "$deb"): $(stat -c %s "$deb") bytes"

listing=$(dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|')
for path in /usr/bin/vidmora /usr/bin/vidmora-rec "/usr/share/applications/$id.desktop" \
    "/usr/share/metainfo/$id.metainfo.xml" "/usr/share/icons/hicolor/scalable/apps/$id.svg" \
    /usr/share/man/man1/vidmora.1.gz /usr/share/man/man1/vidmora-rec.1.gz \
    /usr/share/bash-completion/completions/vidmora-rec /usr/share/doc/vidmora/copyright \
    /usr/share/vidmora/Logo.bmp; do
    grep -qxF "$path" <<<"$listing" || fail "the package lacks $path"
done
for size in 16 22 24 32 48 64 128 256; do
    grep -qxF "/usr/share/icons/hicolor/${size}x${size}/apps/$id.png" <<<"$listing" ||
        fail "the package lacks the ${size}x${size} icon"
done
outside=$(grep -vE '^/usr(/|$)|^/$' <<<"$listing")
[ -z "$outside" ] || fail "the package puts files outside /usr: $outside"
grep -q '^/usr/local' <<<"$listing" && fail "the package puts files under /usr/local"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libqt6widgets6 libqt6network6 libqt6dbus6 libavcodec libavformat libswscale \
    libpulse0 libpipewire-0.3-0 libx11-6 libxdamage1 libc6; do
    grep -q "$library" <<<"$depends" || fail "Depends names no $library"
done
[ "$(dpkg-deb -f "$deb" Package)" = vidmora ] || fail "the package is not named vidmora"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"

root=$scratch/root
dpkg-deb -x "$deb" "$root"
for program in vidmora vidmora-rec; do
    sections=$(readelf -S -W "$root/usr/bin/$program")
    grep -qE '\.debug_info|\.symtab' <<<"$sections" && fail "usr/bin/$program is not stripped"
done
grep -q '^License: GPL-3.0-or-later' "$root/usr/share/doc/vidmora/copyright" ||
    fail "the copyright file names no GPL-3.0-or-later"

bash "$(dirname "$0")/check_installed_tree.sh" "$root/usr" "$id" "$version" || failures=$((failures + 1))
exit $((failures > 0))
