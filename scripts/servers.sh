# SPDX-License-Identifier: GPL-3.0-or-later
# Private servers for tests, benchmarks and runs: sourced, not run.

started_pids=()
created_runtime_dir=

# Programs that want a runtime folder (Qt, PulseAudio) get a private one.
if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "${XDG_RUNTIME_DIR}" ]; then
    XDG_RUNTIME_DIR=$(mktemp -d /tmp/vidmora-runtime.XXXXXX)
    export XDG_RUNTIME_DIR
    created_runtime_dir=$XDG_RUNTIME_DIR
fi

# A private X display (1920x1080, 24-bit, MIT-SHM) in DISPLAY.
start_xvfb() {
    local number=$((90 + RANDOM % 400))
    while [ -e "/tmp/.X${number}-lock" ] || [ -e "/tmp/.X11-unix/X${number}" ]; do
        number=$((number + 1))
    done
    Xvfb ":${number}" -screen 0 1920x1080x24 -noreset -nolisten tcp +extension MIT-SHM \
        >/dev/null 2>&1 &
    started_pids+=($!)
    export DISPLAY=":${number}"
    for _ in $(seq 100); do
        xdpyinfo >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "Xvfb did not start on ${DISPLAY}" >&2
    return 1
}

# A tray host (trayer, a panel with a notification area) on the private display, for the
# tray icon and its menu. Needs start_xvfb first.
start_tray_host() {
    trayer --edge top --align right --widthtype pixel --width 120 --heighttype pixel \
        --height 24 >/dev/null 2>&1 &
    started_pids+=($!)
    for _ in $(seq 100); do
        xwininfo -root -tree 2>/dev/null | grep -q '"panel": ("panel" "trayer")' && return 0
        sleep 0.1
    done
    echo "trayer did not start on ${DISPLAY}" >&2
    return 1
}

stop_servers() {
    local pid
    for pid in "${started_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${started_pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    started_pids=()
    if [ -n "$created_runtime_dir" ]; then
        rm -rf "$created_runtime_dir"
        created_runtime_dir=
    fi
}

# A private PulseAudio daemon whose default source "mic" is a pipe (8000 Hz mono s16le) fed
# through the FIFO in VIDMORA_MIC_FIFO; a second pipe source "mic48" (48000 Hz stereo s16le)
# reads VIDMORA_MIC48_FIFO. A third pipe source "mic2" (8000 Hz mono s16le) reading
# VIDMORA_MIC2_FIFO is loaded by the tests that record two sources at once, while they need it,
# so that the others see the sources above only. PULSE_SERVER points the tests at it.
start_pulseaudio() {
    local dir
    dir=$(mktemp -d "$XDG_RUNTIME_DIR/vidmora-pulse.XXXXXX")
    XDG_RUNTIME_DIR="$dir" HOME="$dir" pulseaudio -n --daemonize=no --exit-idle-time=-1 \
        --log-target=file:"$dir/log" \
        -L module-native-protocol-unix \
        -L "module-null-sink sink_name=speaker" \
        -L "module-pipe-source source_name=mic file=$dir/mic.fifo format=s16le rate=8000 channels=1" \
        -L "module-pipe-source source_name=mic48 file=$dir/mic48.fifo format=s16le rate=48000 channels=2" \
        >/dev/null 2>&1 &
    started_pids+=($!)
    export PULSE_SERVER="unix:$dir/pulse/native"
    export VIDMORA_MIC_FIFO="$dir/mic.fifo" VIDMORA_MIC48_FIFO="$dir/mic48.fifo" \
        VIDMORA_MIC2_FIFO="$dir/mic2.fifo"
    for _ in $(seq 100); do
        if pactl info >/dev/null 2>&1; then
            pactl set-default-source mic >/dev/null
            return 0
        fi
        sleep 0.1
    done
    echo "PulseAudio did not start (log: $dir/log)" >&2
    return 1
}
