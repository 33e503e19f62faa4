#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every option that a program's --help names is in its manual page.
# Usage: man_page_test.sh PROGRAM PAGE.gz
set -euo pipefail
program=$1
page=$2
options=$("$program" --help | grep -oE -- '(^|[^A-Za-z0-9-])--?[A-Za-z][A-Za-z0-9._-]*' |
    grep -oE -- '--?[A-Za-z][A-Za-z0-9._-]*' | sed 's/[.]$//' | sort -u)
[ "$(wc -l <<<"$options")" -ge 2 ] || { echo "FAIL: $program --help names no options"; exit 1; }
text=$(zcat "$page" | sed 's/\\-/-/g; s/\\f[BIRP]//g')
missing=0
for option in $options; do
    grep -qF -- "$option" <<<"$text" || { echo "FAIL: $option of $program --help is not in $page"; missing=1; }
done
[ "$missing" = 0 ] && echo "$(wc -l <<<"$options") options of $(basename "$program") --help are all in its page"
exit "$missing"
