#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The bash completion of vidmora-rec offers what the program itself lists: every option of its
# --help, the values --help gives an option, the FourCCs of --list-codecs on the display in
# $DISPLAY and the sound sources of --list-audio-inputs on the sound server.
# Usage: completion_test.sh VIDMORA_REC COMPLETION_FILE
set -uo pipefail
program=$1
completion=$2
# shellcheck disable=SC1091
source /usr/share/bash-completion/bash_completion
# shellcheck disable=SC1090
source "$completion"
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# The completions of the command line LINE (the cursor at its end), one a line.
complete_line() {
    local line=$1
    COMP_LINE=$line
    COMP_POINT=${#line}
    read -r -a COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_WORDS[0]=$program
    COMPREPLY=()
    _vidmora_rec
    printf '%s\n' "${COMPREPLY[@]}"
}

offered=$(complete_line "vidmora-rec --")
# --Name=value in the usage line stands for the settings listed below it.
for option in $("$program" --help | grep -oE -- '--[A-Za-z][A-Za-z0-9._-]*' | grep -vx -- --Name | sort -u); do
    grep -qE -- "^$option=?$" <<<"$offered" || fail "$option is not offered after --"
done

[ "$(complete_line "vidmora-rec --format=m" | sort | tr '\n' ' ')" = "mkv mp4 " ] ||
    fail "--format=m offers $(complete_line "vidmora-rec --format=m" | tr '\n' ' ')"
[ "$(complete_line "vidmora-rec --RecordType=C" | sort | tr '\n' ' ')" = "CompressAfterRecord CompressOnFly " ] ||
    fail "--RecordType=C offers $(complete_line "vidmora-rec --RecordType=C" | tr '\n' ' ')"

codecs=$("$program" --list-codecs 2>/dev/null | awk '{print $1}' | sort)
[ -n "$codecs" ] || fail "vidmora-rec --list-codecs lists nothing here"
[ "$(complete_line "vidmora-rec --codec " | sort)" = "$codecs" ] ||
    fail "--codec offers $(complete_line "vidmora-rec --codec " | tr '\n' ' ') for $(echo $codecs)"

if [ -n "${VIDMORA_MIC_FIFO:-}" ]; then
    offered=$(complete_line "vidmora-rec --audio-input mi")
    for source in mic mic48; do
        grep -qx "$source" <<<"$offered" || fail "--audio-input mi does not offer $source"
    done
else
    echo "no private sound server: the sound sources are not checked"
fi
exit $((failures > 0))
