#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Instant replay at 1920x1080, 30 frames per second, H.264, with sound, of a changing screen:
# the disk the recording folder takes and the resident size over a run of SECONDS, the CPU of
# the run against a plain recording of the same length, and the time from SIGUSR1 to the
# saved file's path for N kept seconds. Run by scripts/bench --replay, which starts the private
# display and sound server and the moving square first.
# Usage: bench/replay_bench.sh N SECONDS
set -euo pipefail
keep=$1
seconds=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/vidmora-replay-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
settings=(--PlayBack_FPS=30 --Record_MSPF=33 --UseAudioRecord=true --AudioFormatIndex=19
    --RecordCursor=false)

# CPU seconds (user + system) a process has used so far.
cpu_seconds() {
    awk -v hz="$(getconf CLK_TCK)" '{ printf "%.1f", ($14 + $15) / hz }' "/proc/$1/stat"
}

# Starts vidmora-rec with Options, its output in the file Name.out; sets pid.
start_recorder() {
    local name=$1
    shift
    mkdir -p "$work/$name"
    XDG_CACHE_HOME="$work/$name/cache" build/cli/vidmora-rec --folder "$work/$name" \
        "${settings[@]}" "$@" >"$work/$name.out" 2>"$work/$name.err" &
    pid=$!
}

echo "== replay of the last ${keep} s over ${seconds} s, 1920x1080 30 fps H.264, 48000 Hz stereo"
printf "%8s %14s %10s\n" "second" "folder kB" "RSS kB"
start_recorder replay --replay "$keep"
for ((at = 10; at <= seconds; at += 10)); do
    sleep 10
    printf "%8d %14s %10s\n" "$at" "$(du -sk "$work/replay/cache/vidmora" | cut -f1)" \
        "$(awk '/VmRSS/ { print $2 }' "/proc/$pid/status")"
done
replay_cpu=$(cpu_seconds "$pid")
asked=$(date +%s.%N)
kill -USR1 "$pid"
until grep -q "^/" "$work/replay.out"; do sleep 0.02; done
saved=$(date +%s.%N)
file=$(grep "^/" "$work/replay.out" | head -1)
kill -TERM "$pid"
wait "$pid" || true
duration=$(ffprobe -v error -select_streams v:0 -show_entries stream=nb_frames -of csv=p=0 "$file")
awk -v a="$asked" -v s="$saved" -v f="$duration" -v k="$keep" 'BEGIN {
    printf "SIGUSR1 to the saved file: %.2f s, for %.1f s of video (%d kept)\n", s - a, f / 30, k }'

start_recorder plain
sleep "$seconds"
plain_cpu=$(cpu_seconds "$pid")
kill -TERM "$pid"
wait "$pid" || true
awk -v r="$replay_cpu" -v p="$plain_cpu" 'BEGIN {
    printf "CPU over the run: replay %.1f s, plain recording %.1f s (%+.1f %%)\n", r, p, (r - p) / p * 100 }'
