#!/bin/sh
# SPDX-License-Identifier: MIT
# The manual page reads at 80 columns: rendered by man-db's man with MANWIDTH=80, no line of it is
# wider, and it has some text.
#
#     sh width_test.sh PAGE [MAN]
#
# PAGE is the configured page; without MAN it says that it is skipped.
set -u
[ $# -ge 1 ] || {
    echo "usage: sh width_test.sh PAGE [MAN]" >&2
    exit 2
}
page=$1
if [ $# -lt 2 ]; then
    echo "docs width skipped: no man to render $page with"
    exit 0
fi
dir=$(mktemp -d "${TMPDIR:-/tmp}/earnings-width.XXXXXX") || exit 2
trap 'rm -rf "$dir"' EXIT
trap 'exit 2' HUP INT TERM

# UTF-8, where there is such a locale, so that a character of several bytes counts as one; each
# line is measured in bytes, less UTF-8's continuation bytes.
unset MAN_KEEP_FORMATTING
LC_ALL=C.UTF-8 MANWIDTH=80 "$2" -l "$page" >"$dir/page"
LC_ALL=C tr -d '\200-\277' <"$dir/page" >"$dir/characters"
page=$page LC_ALL=C awk '
    function fail(what, expected, got) {
        printf "%s at 80 columns%s\n  expected:\n    %s\n  got:\n    [%s]\n", ENVIRON["page"],
            what, expected, got
        failures++
    }
    NF { text = 1 }
    length($0) > 80 {
        fail(", line " NR ": " length($0) " characters wide", "at most 80 characters", $0)
    }
    END {
        if (!text)
            fail(": its text", "some", "")
        if (failures) {
            print "docs width: " failures " failed"
            exit 1
        }
    }' "$dir/characters"
