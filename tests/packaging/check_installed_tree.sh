#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks an installed tree of Vidmora Screen, as `cmake --install` or the Debian package lays it
# out: the files the desktop and the user need, their validators, and both programs run from
# the tree (not from the build folder) on the display in $DISPLAY, the recording's overlay
# showing the logo installed with them.
# Usage: check_installed_tree.sh PREFIX APPLICATION_ID VERSION
# Prints one line per failure and exits non-zero when there was any.
set -uo pipefail
prefix=$1
id=$2
version=$3
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
need_file() {
    [ -f "$prefix/$1" ] || fail "$1 is not installed"
}

for program in vidmora vidmora-rec; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program is not installed as a program"
done
for file in "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" \
    "share/icons/hicolor/scalable/apps/$id.svg" share/vidmora/Logo.bmp \
    share/doc/vidmora/copyright share/doc/vidmora/LICENSE share/man/man1/vidmora.1.gz \
    share/man/man1/vidmora-rec.1.gz share/bash-completion/completions/vidmora-rec \
    share/zsh/vendor-completions/_vidmora-rec; do
    need_file "$file"
done
for size in 16 22 24 32 48 64 128 256; do
    icon="share/icons/hicolor/${size}x${size}/apps/$id.png"
    need_file "$icon"
    [ -f "$prefix/$icon" ] && [ "$(identify -format '%wx%h' "$prefix/$icon")" != "${size}x${size}" ] &&
        fail "$icon is not ${size}x${size}"
done
grep -q 'GNU GENERAL PUBLIC LICENSE' "$prefix/share/doc/vidmora/LICENSE" 2>/dev/null ||
    fail "LICENSE holds no GPL text"

desktop-file-validate "$prefix/share/applications/$id.desktop" ||
    fail "desktop-file-validate refuses the desktop entry"
grep -q "^Icon=$id$" "$prefix/share/applications/$id.desktop" ||
    fail "the desktop entry names another icon than $id"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" >/dev/null ||
    fail "appstreamcli refuses the metainfo: $(appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml")"
grep -q "<release version=\"$version\"" "$prefix/share/metainfo/$id.metainfo.xml" ||
    fail "the metainfo's release is not $version"

[ "$("$prefix/bin/vidmora" --version)" = "vidmora $version" ] || fail "vidmora --version is not 'vidmora $version'"

# The programs run from the tree: a private home, so that the user's settings and earlier
# recordings take no part.
work=$(mktemp -d /tmp/vidmora-installed.XXXXXX)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache \
    XDG_DATA_HOME=$work/data XDG_DATA_DIRS=$work/none
mkdir -p "$HOME"

# vidmora-rec records 2 s with the overlay, uncompressed 24-bit frames without the cursor, so
# that the logo's place in the frame holds the logo's own pixels.
recording=$work/overlay.avi
if ! "$prefix/bin/vidmora-rec" --seconds 2 --output "$recording" --RecordType=NoCompress \
    --Colors=pf24bit --RecordCursor=false --OvelayDrawing=true >"$work/rec.log" 2>&1; then
    cat "$work/rec.log"
    fail "vidmora-rec from the tree did not record"
elif grep -q 'without its logo' "$work/rec.log"; then
    fail "vidmora-rec from the tree did not find its logo: $(grep 'without its logo' "$work/rec.log")"
else
    ffmpeg -v error -i "$recording" -vf 'select=eq(n\,1)' -frames:v 1 "$work/frame.png" ||
        fail "no frame could be read from the recording"
    logo=$prefix/share/vidmora/Logo.bmp
    read -r frame_width frame_height < <(identify -format '%w %h' "$work/frame.png")
    read -r logo_width logo_height < <(identify -format '%w %h' "$logo")
    # Centred above the frame's centre, its bottom-left pixel's colour transparent.
    left=$((frame_width / 2 - logo_width / 2))
    top=$((frame_height / 2 - logo_height))
    convert "$work/frame.png" -crop "${logo_width}x${logo_height}+${left}+${top}" +repage "$work/place.png"
    background=$(convert "$logo" -format "%[pixel:p{0,$((logo_height - 1))}]" info:)
    convert "$work/place.png" \( "$logo" -transparent "$background" \) -composite "$work/expected.png"
    differing=$(compare -metric AE "$work/place.png" "$work/expected.png" null: 2>&1)
    opaque=$(convert "$logo" -transparent "$background" -alpha extract -format '%[fx:int(mean*w*h)]' info:)
    # The logo covers a good part of its place, and every pixel of it is there.
    [ "$opaque" -gt $((logo_width * logo_height / 4)) ] || fail "the logo has only $opaque pixels"
    [ "$differing" = 0 ] || fail "$differing of the logo's $opaque pixels are not in the frame"
fi

# The desktop entry's "Record the screen": the window starts recording at once and saves
# when it is told to end.
storage=$work/videos
mkdir -p "$XDG_CONFIG_HOME/vidmora" "$storage"
printf '[Window]\nStorageFolder=%s\n' "$storage/" >"$XDG_CONFIG_HOME/vidmora/vidmora.conf"
"$prefix/bin/vidmora" --record >"$work/window.log" 2>&1 &
window=$!
for _ in $(seq 150); do
    compgen -G "$XDG_CACHE_HOME/vidmora/*/recording.json" >/dev/null && break
    sleep 0.1
done
# A few frames at the window's rate (one a second at its start values).
sleep 3
kill -TERM "$window"
wait "$window"
saved=$(find "$storage" -name 'Capture*.avi' 2>/dev/null | head -n 1)
if [ -z "$saved" ]; then
    cat "$work/window.log"
    fail "vidmora --record from the tree saved no recording into $storage"
else
    frames=$(ffprobe -v error -select_streams v -count_frames -show_entries stream=nb_read_frames \
        -of csv=p=0 "$saved")
    [ "${frames:-0}" -gt 0 ] || fail "the recording of vidmora --record holds no frames"
fi

exit $((failures > 0))
