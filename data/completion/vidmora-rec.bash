# SPDX-License-Identifier: GPL-3.0-or-later
# Bash completion for vidmora-rec. What it completes comes from the program itself: the options
# from --help (and the values that --help lists as a|b|c), the codecs' FourCCs from
# --list-codecs, the sound sources from --list-audio-inputs.

_vidmora_rec() {
    local cur prev words cword split
    _init_completion -s || return
    local program=${words[0]}

    case $prev in
    --codec)
        COMPREPLY=($(compgen -W "$("$program" --list-codecs 2>/dev/null | awk '{print $1}')" -- "$cur"))
        return
        ;;
    --audio-input)
        COMPREPLY=($(compgen -W "$("$program" --list-audio-inputs 2>/dev/null | cut -c3- | awk '{print $1}')" -- "$cur"))
        return
        ;;
    --output | --audio-file)
        _filedir
        return
        ;;
    --folder)
        _filedir -d
        return
        ;;
    --seconds)
        return
        ;;
    esac

    local help
    help=$("$program" --help 2>/dev/null)
    if $split; then
        # The values --help lists for the option: --Name a|b|c.
        local values
        values=$(grep -oE -- "$(printf '%s' "$prev" | sed 's/[.]/[.]/g')[= ][A-Za-z0-9_.$]+([|][A-Za-z0-9_.$]+)+" <<<"$help" |
            head -n 1 | sed -E 's/^[^= ]*[= ]//' | tr '|' '\n' | grep -v '^[.$]')
        COMPREPLY=($(compgen -W "$values" -- "$cur"))
        return
    fi
    if [[ $cur == -* || -z $cur ]]; then
        local options
        options=$(grep -oE -- '--[A-Za-z][A-Za-z0-9._-]*=?' <<<"$help" | grep -vx -- '--Name='
            grep -oE -- '(^|[[:space:],])-[A-Za-z]([[:space:],=]|$)' <<<"$help" | grep -oE -- '-[A-Za-z]')
        COMPREPLY=($(compgen -W "$(sort -u <<<"$options")" -- "$cur"))
        [[ $COMPREPLY == *= ]] && compopt -o nospace 2>/dev/null
    fi
}
complete -F _vidmora_rec vidmora-rec
