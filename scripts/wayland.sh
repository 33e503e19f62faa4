# SPDX-License-Identifier: GPL-3.0-or-later
# A private Wayland desktop for the tests labelled "wayland" and the benchmark: sourced, not
# run (after scripts/servers.sh, whose stop_servers stops it too).
#
# A private D-Bus session bus, PipeWire and WirePlumber, sway on its headless backend drawing
# with pixman (one 1920x1080 output at 60 Hz, no Xwayland), xdg-desktop-portal-wlr (no chooser:
# it always casts that output; the shim of tests/wayland/wlr_shm_shim.cpp preloaded so that it
# casts through shared memory without a GPU) and xdg-desktop-portal. sway refuses to run as
# root, so as root the desktop runs as an unprivileged user (VIDMORA_WAYLAND_USER, nobody by
# default) through setpriv. VIDMORA_WAYLAND_SESSION names a file with the desktop's environment,
# VIDMORA_WAYLAND_UID and _GID the user (the tests start themselves as that user).

wayland_run_id=
wayland_state=

# Prints NAME of every live process that carries this desktop's mark in its environment.
wayland_pids() {
    local file
    [ -n "$wayland_run_id" ] || return 0
    for file in $(env -u VIDMORA_WAYLAND_RUN grep -lzx "VIDMORA_WAYLAND_RUN=$wayland_run_id" \
        /proc/[0-9]*/environ 2>/dev/null); do
        file=${file#/proc/}
        echo "${file%/environ}"
    done
}

# Waits up to SECONDS for COMMAND to succeed.
wayland_wait() {
    local seconds=$1 what=$2
    shift 2
    for _ in $(seq $((seconds * 20))); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    echo "wayland: $what did not start (logs in $wayland_state/logs)" >&2
    return 1
}

# Starts the desktop; SHIM is the built wlr_shm_shim module. Fails (and stops what it
# started) when a part is missing or does not start.
start_wayland_desktop() {
    local shim=$1 user=${VIDMORA_WAYLAND_USER:-nobody} as=() uid gid program
    for program in dbus-daemon pipewire wireplumber sway /usr/libexec/xdg-desktop-portal-wlr \
        /usr/libexec/xdg-desktop-portal pw-cli; do
        command -v "$program" >/dev/null || {
            echo "wayland: $program is missing" >&2
            return 1
        }
    done
    [ -f "$shim" ] || {
        echo "wayland: no $shim" >&2
        return 1
    }
    uid=$(id -u) gid=$(id -g)
    if [ "$uid" -eq 0 ]; then
        uid=$(id -u "$user") gid=$(id -g "$user") || return 1
        as=(setpriv "--reuid=$uid" "--regid=$gid" --clear-groups --)
    fi
    wayland_state=$(mktemp -d /tmp/vidmora-wayland.XXXXXX)
    chmod 755 "$wayland_state"
    wayland_run_id="vidmora-wayland-$$-$RANDOM"
    local run=$wayland_state/runtime home=$wayland_state/home config=$wayland_state/config
    mkdir -p "$run" "$home" "$config/sway" "$config/xdg-desktop-portal-wlr" \
        "$wayland_state/logs" "$wayland_state/bin"
    chmod 700 "$run"
    # The user preloads its own copy: the build folder may lie where it cannot read.
    cp "$shim" "$wayland_state/bin/wlr_shm_shim.so"
    cat >"$config/sway/config" <<END
xwayland disable
output HEADLESS-1 mode --custom 1920x1080@60Hz position 0 0 bg #204080 solid_color
default_border none
END
    cat >"$config/xdg-desktop-portal-wlr/config" <<END
[screencast]
output_name=HEADLESS-1
chooser_type=none
max_fps=60
END
    cat >"$wayland_state/session.env" <<END
HOME=$home
XDG_RUNTIME_DIR=$run
XDG_CONFIG_HOME=$config
XDG_DATA_HOME=$home/.local/share
XDG_CACHE_HOME=$home/.cache
XDG_CURRENT_DESKTOP=sway
XDG_SESSION_TYPE=wayland
DBUS_SESSION_BUS_ADDRESS=unix:path=$run/bus
PIPEWIRE_RUNTIME_DIR=$run
VIDMORA_WAYLAND_RUN=$wayland_run_id
END
    chown -R "$uid:$gid" "$run" "$home" "$config" "$wayland_state/logs"

    # Every part runs with the desktop's environment only, and with its mark.
    local env_of_desktop=(env -i PATH="$PATH" $(cat "$wayland_state/session.env")
        WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman
        WLR_HEADLESS_OUTPUTS=1)
    local in_desktop=("${env_of_desktop[@]}" "${as[@]}") logs=$wayland_state/logs
    "${in_desktop[@]}" dbus-daemon --session --nofork --nopidfile \
        --address="unix:path=$run/bus" >"$logs/dbus.log" 2>&1 &
    started_pids+=($!)
    wayland_wait 10 dbus-daemon test -S "$run/bus" || { stop_wayland_desktop; return 1; }
    "${in_desktop[@]}" pipewire >"$logs/pipewire.log" 2>&1 &
    started_pids+=($!)
    wayland_wait 10 pipewire test -S "$run/pipewire-0" || { stop_wayland_desktop; return 1; }
    "${in_desktop[@]}" wireplumber >"$logs/wireplumber.log" 2>&1 &
    started_pids+=($!)
    # WirePlumber is ready (and links casts to their readers) once its default metadata exists.
    wireplumber_ready() { "${in_desktop[@]}" pw-cli ls Metadata | grep -q 'metadata.name = "default"'; }
    wayland_wait 15 wireplumber wireplumber_ready || { stop_wayland_desktop; return 1; }
    "${in_desktop[@]}" sway -c "$config/sway/config" >"$logs/sway.log" 2>&1 &
    started_pids+=($!)
    wayland_wait 15 sway bash -c "ls '$run' | grep -qx 'wayland-[0-9]*'" ||
        { stop_wayland_desktop; return 1; }
    local display
    display=$(ls "$run" | grep -x 'wayland-[0-9]*' | head -n 1)
    echo "WAYLAND_DISPLAY=$display" >>"$wayland_state/session.env"
    env_of_desktop+=(WAYLAND_DISPLAY="$display")
    in_desktop=("${env_of_desktop[@]}" "${as[@]}")
    has_name() {
        "${in_desktop[@]}" dbus-send --session --print-reply --dest=org.freedesktop.DBus \
            /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner "string:$1" |
            grep -q 'boolean true'
    }
    "${env_of_desktop[@]}" LD_PRELOAD="$wayland_state/bin/wlr_shm_shim.so" "${as[@]}" \
        /usr/libexec/xdg-desktop-portal-wlr -c "$config/xdg-desktop-portal-wlr/config" \
        >"$logs/xdpw.log" 2>&1 &
    started_pids+=($!)
    wayland_wait 10 xdg-desktop-portal-wlr has_name org.freedesktop.impl.portal.desktop.wlr ||
        { stop_wayland_desktop; return 1; }
    "${in_desktop[@]}" /usr/libexec/xdg-desktop-portal >"$logs/xdp.log" 2>&1 &
    started_pids+=($!)
    wayland_wait 15 xdg-desktop-portal has_name org.freedesktop.portal.Desktop ||
        { stop_wayland_desktop; return 1; }
    export VIDMORA_WAYLAND_SESSION=$wayland_state/session.env
    export VIDMORA_WAYLAND_UID=$uid VIDMORA_WAYLAND_GID=$gid
}

# Whether the desktop's user can run FILE (a clone under a folder closed to others, such as
# /root, keeps it out: the tests that must run as that user then skip).
wayland_user_can_run() {
    [ "$(id -u)" -ne 0 ] && return 0
    setpriv "--reuid=$VIDMORA_WAYLAND_UID" "--regid=$VIDMORA_WAYLAND_GID" --clear-groups -- \
        test -x "$1"
}

# Stops every process of the desktop (also those the bus started) and removes its folder.
stop_wayland_desktop() {
    local pids
    [ -n "$wayland_run_id" ] || return 0
    pids=$(wayland_pids)
    # shellcheck disable=SC2086
    [ -n "$pids" ] && kill $pids 2>/dev/null
    for _ in $(seq 20); do
        [ -z "$(wayland_pids)" ] && break
        sleep 0.1
    done
    pids=$(wayland_pids)
    # shellcheck disable=SC2086
    [ -n "$pids" ] && kill -9 $pids 2>/dev/null
    rm -rf "$wayland_state"
    wayland_run_id= wayland_state=
    unset VIDMORA_WAYLAND_SESSION VIDMORA_WAYLAND_UID VIDMORA_WAYLAND_GID
}
