#!/bin/sh
# SPDX-License-Identifier: MIT
# docs_test.sh refuses wrong copies of the documents, each with the complaint that names its fault.
#
#     sh docs_refuses_test.sh SHELL text README MANUAL lf|crlf COMMAND...
#     sh docs_refuses_test.sh SHELL width PAGE [MAN]
#
# SHELL runs docs_test.sh, with the other arguments as it takes them. Each copy is the real
# document edited with sed, and each edit must change it, so that one that no longer matches fails
# here instead of testing nothing.
# shellcheck disable=SC2016 # the edits are sed scripts, whose $ is sed's
set -u
[ $# -ge 3 ] || {
    echo "usage: sh docs_refuses_test.sh SHELL text|width ARGUMENTS..." >&2
    exit 2
}
shell=$1 mode=$2
shift 2
# shellcheck disable=SC2034 # refuses() runs it through eval
script=$(dirname "$0")/docs_test.sh
dir=$(mktemp -d "${TMPDIR:-/tmp}/earnings-docs-refuses.XXXXXX") || exit 2
trap 'rm -rf "$dir"' EXIT
trap 'exit 2' HUP INT TERM
failures=0

# The words, each quoted for the shell.
quote() {
    for word; do
        printf " '%s'" "$(printf '%s' "$word" | sed "s/'/'\\\\''/g")"
    done
}

# A case: a folder of its own, with copies of the documents, and the command that docs_test.sh
# runs, the program's or man, as it is.
fresh() {
    name=$1
    mkdir "$dir/$name"
    copies
    runs=$command
}
# Edits the case's copy of the document $1 with the sed script $2, which must change it.
edit() {
    sed "$2" "$dir/$name/$1" >"$dir/$name/edited"
    if cmp -s "$dir/$name/$1" "$dir/$name/edited"; then
        echo "$name: the edit $2 does not change $1"
        failures=$((failures + 1))
    fi
    mv "$dir/$name/edited" "$dir/$name/$1"
}
# docs_test.sh fails on the case's copies and says, on a line of its own, each of the shell
# patterns given.
refuses() {
    eval "\"\$shell\" \"\$script\" $mode $(arguments) $runs" >"$dir/$name/said" 2>&1
    status=$?
    missing=
    for pattern; do
        while IFS= read -r line; do
            # shellcheck disable=SC2254 # the patterns are shell patterns
            case $line in $pattern) continue 2 ;; esac
        done <"$dir/$name/said"
        missing="$missing
  $pattern"
    done
    if [ "$status" -ne 1 ] || [ -n "$missing" ]; then
        echo "$name: docs_test.sh exited $status, not 1, or did not say:$missing"
        sed 's/^/    /' "$dir/$name/said"
        failures=$((failures + 1))
    else
        echo "$name: refused"
    fi
}

if [ "$mode" = width ]; then
    page=$1
    if [ $# -lt 2 ]; then
        echo "docs width skipped: no man to render $page with"
        exit 0
    fi
    command=$(quote "$2")
    copies() { cp "$page" "$dir/$name/"; }
    arguments() { quote "$dir/$name/${page##*/}"; }

    fresh wide
    edit "${page##*/}" 's/\$500$/& and more/'
    refuses '*.1 at 80 columns, line *: * characters wide'

    fresh blank
    edit "${page##*/}" d
    refuses '*.1 at 80 columns: its text'
else
    readme=$1 manual=$2 line_end=$3
    shift 3
    command=$(quote "$@")
    r=${readme##*/} m=${manual##*/}
    copies() { cp "$readme" "$manual" "$dir/$name/"; }
    arguments() { quote "$dir/$name/$r" "$dir/$name/$m" "$line_end"; }

    fresh example-amount
    edit "$r" 's/\$571\.875$/$571.876/'
    refuses "$r:*: \$ earnings: what it shows, less the answers typed"

    # An example answering "40 x" that shows only the questions: it hides a diagnostic and a status.
    fresh example-hides-failure
    edit "$m" 's/^\(\$ printf .40 \)12\.5\(.en. | earnings\)$/\1x\2/'
    edit "$m" 's/ [^?]*\$500$/ /'
    refuses "$m:*: \$ printf '40 x*' | earnings: what it shows" \
        "$m:*: \$ printf '40 x*' | earnings: its exit status"

    fresh description
    edit "$m" '/^\.Sh DESCRIPTION/,/^\.Ed/s/?$/ now?/'
    refuses "$m DESCRIPTION: the questions and the result text, for 40 and 12.5"

    fresh readme-amount
    edit "$r" 's/give `\$3e+06`/give `$3e+07`/'
    refuses "$r:*: answers 2e3 and 1.5e3: the amount"

    fresh readme-untied
    edit "$r" 's/`-5` and `10` give/`-5` and `10` make/'
    refuses "$r:*: an amount not tied to the answers that give it"

    fresh table-amount
    edit "$m" 's/^\.It 2e3 Ta 1\.5e3 Ta 3e+06$/.It 2e3 Ta 1.5e3 Ta 3e+07/'
    refuses "$m:*: answers 2e3 and 1.5e3: the amount"

    fresh table-row
    edit "$m" 's/^\(\.It 2e3 Ta 1\.5e3\) Ta /\1 /'
    refuses "$m:*: a row of the table of answers and amounts"

    fresh manual-untied
    edit "$m" 's/^\.Ql %g$/.Ql 125.297/'
    refuses "$m:*: an amount not tied to the answers that give it"

    fresh no-table
    edit "$m" 's/^\.Bl -column .*/.Bl -tag -width Ds/'
    refuses "$m The result: its table of answers and amounts"

    fresh no-examples
    edit "$r" 's/^\$ /% /'
    edit "$m" 's/^\$ /% /'
    refuses "$r: its examples" "$m EXAMPLES: its examples"

    fresh unprovoked
    edit "$m" 's/^\(\.It Li "earnings: .*\)"$/\1 | too long"/'
    refuses "$m DIAGNOSTICS: a command that provokes a line it lists"

    fresh unlisted
    edit "$m" 's/^\(\.It Li "earnings: [^"|]*\)"$/\1 indeed"/'
    refuses "$m DIAGNOSTICS: the line that \`printf 'forty' | earnings\` writes"

    fresh readme-diagnostic
    edit "$r" 's/`\(earnings: [^`]*\)`/`\1 indeed`/'
    refuses "$r:*: a diagnostic it quotes, which $m DIAGNOSTICS lists"

    # The documents as they are, and a program that writes nothing on standard error and exits 1
    # where it succeeds and 0 where it fails.
    fresh wrong-program
    cat >"$dir/wrong" <<'EOF'
if "$@" 2>/dev/null; then exit 1; fi
EOF
    runs="$(quote "$shell" "$dir/wrong") $command"
    refuses "$m DIAGNOSTICS: \`printf 'forty' | earnings\`: standard error" \
        "$m DIAGNOSTICS: \`printf 'forty' | earnings\`: its exit status" \
        "$m DIAGNOSTICS: \`earnings </\`: standard error" \
        "$r:*: answers 2e3 and 1.5e3: the exit status" \
        "$r:*: \$ earnings: its exit status"

    # The documents as they are, and a program that writes a second line after each diagnostic:
    # one whose reason is the system's must still be one line.
    fresh reason-and-more
    cat >"$dir/more" <<'EOF'
"$@"
status=$?
[ "$status" -eq 0 ] || echo more >&2
exit "$status"
EOF
    runs="$(quote "$shell" "$dir/more") $command"
    refuses "$m DIAGNOSTICS: \`earnings </\`: standard error"
fi

if [ "$failures" -gt 0 ]; then
    echo "docs_refuses: $failures failed"
    exit 1
fi
