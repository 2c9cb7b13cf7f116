#!/bin/sh
# SPDX-License-Identifier: MIT
# docs_test.sh and width_test.sh refuse wrong copies of the documents, each with the complaint
# that names its fault.
#
#     sh docs_refuses_test.sh SHELL docs root=DIR SETTING... COMMAND...
#     sh docs_refuses_test.sh SHELL width PAGE [MAN]
#
# SHELL runs the check, with the other arguments as it takes them: docs_test.sh for docs, with
# the copies for DIR, and width_test.sh for width. Each copy is the real document edited with sed,
# and each edit must change it, so that one that no longer matches fails here instead of testing
# nothing. A case is refused where the check exits 1 and says each complaint given, on a line of
# its own; the verdict is shown to hold first, on made-up outcomes.
# shellcheck disable=SC2016,SC2030,SC2031 # sed's scripts; the verdict's own, in a subshell
set -u
[ $# -ge 3 ] || {
    echo "usage: sh docs_refuses_test.sh SHELL docs|width ARGUMENTS..." >&2
    exit 2
}
shell=$1 mode=$2
shift 2
dir=$(mktemp -d "${TMPDIR:-/tmp}/earnings-docs-refuses.XXXXXX") || exit 2
trap 'rm -rf "$dir"' EXIT
trap 'exit 2' HUP INT TERM
failed=''

# The words, each quoted for the shell.
quote() {
    for word; do
        printf " '%s'" "$(printf '%s' "$word" | sed "s/'/'\\\\''/g")"
    done
}

# The verdict on the case $1, whose check exited $2 saying the file $3: refused, or not, saying
# why, and then named in failed. The rest are the complaints, as shell patterns.
judge() {
    name=$1 status=$2 said=$3
    shift 3
    why=''
    [ "$status" -eq 1 ] || why="
  it exited $status, not 1"
    for pattern; do
        while IFS= read -r line; do
            # shellcheck disable=SC2254 # a pattern
            case $line in $pattern) continue 2 ;; esac
        done <"$said"
        why="$why
  it did not say: $pattern"
    done
    if [ -n "$why" ]; then
        echo "$name: not refused:$why"
        sed 's/^/    /' "$said"
        failed="$failed $name"
    else
        echo "$name: refused"
    fi
}

# The verdict itself: a check that complains but exits 0, and one that exits 1 without the
# complaint, silent or with another, refuse nothing; of four cases, those that are not refused are
# named, and only they.
printf 'x.md:1: the fault\n' >"$dir/said"
printf 'x.md:1: another fault\n' >"$dir/another"
: >"$dir/silent"
(
    failed=''
    judge complains-exits-0 0 "$dir/said" 'x.md:*: the fault'
    judge exits-1-silent 1 "$dir/silent" 'x.md:*: the fault'
    judge exits-1-another 1 "$dir/another" 'x.md:*: the fault'
    judge refused 1 "$dir/said" 'x.md:*: the fault'
    echo "failed:$failed"
) >"$dir/verdict"
if [ "$(tail -n 1 "$dir/verdict")" = \
    "failed: complains-exits-0 exits-1-silent exits-1-another" ]; then
    echo "verdict: shown"
else
    echo "verdict: not as it should be, on a check that exits 0, two that do not say the"
    echo "  complaint, and one that refuses:"
    sed 's/^/    /' "$dir/verdict"
    failed="$failed verdict"
fi

# A case: a folder of its own, with copies of the documents, and the command that the check runs,
# the program's or man, as it is.
fresh() {
    name=$1
    mkdir -p "$dir/$name/man"
    copies
    runs=$command
}
# Edits the case's copy of the document $1 with the sed script $2, which must change it.
edit() {
    sed "$2" "$dir/$name/$1" >"$dir/$name/edited"
    if cmp -s "$dir/$name/$1" "$dir/$name/edited"; then
        echo "$name: the edit $2 does not change $1"
        failed="$failed $name"
    fi
    mv "$dir/$name/edited" "$dir/$name/$1"
}
# The check fails on the case's copies and says each of the patterns given: it runs in the
# background, with the other cases', and verdicts() judges them all once they are done.
cases=''
refuses() {
    printf '%s\n' "$@" >"$dir/$name/patterns"
    cases="$cases $name"
    (
        eval "set -- $(arguments) $runs"
        "$shell" "$script" "$@" >"$dir/$name/said" 2>&1
        echo $? >"$dir/$name/status"
    ) &
}
verdicts() {
    wait
    for name in $cases; do
        set --
        while IFS= read -r pattern; do
            set -- "$@" "$pattern"
        done <"$dir/$name/patterns"
        judge "$name" "$(cat "$dir/$name/status")" "$dir/$name/said" "$@"
    done
}

if [ "$mode" = width ]; then
    page=$1
    if [ $# -lt 2 ]; then
        echo "docs width skipped: no man to render $page with"
        exit 0
    fi
    script=$(dirname "$0")/width_test.sh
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
    script=$(dirname "$0")/docs_test.sh
    root=${1#root=}
    shift
    settings=''
    deb=''
    while [ $# -gt 0 ]; do
        case $1 in
        deb=*) deb=${1#deb=} ;;
        [a-z]*=*) ;;
        *) break ;;
        esac
        settings="$settings$(quote "$1")"
        shift
    done
    command=$(quote "$@")
    r=README.md m=man/earnings.1.in self=tests/docs/docs_test.sh
    copies() { cp "$root/$r" "$dir/$name/" && cp "$root/$m" "$dir/$name/man/"; }
    arguments() { printf '%s%s' "$(quote "root=$dir/$name")" "$settings"; }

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
    refuses "$m:*: the questions and the result text, for 40 and 12.5"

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
    refuses "$m DIAGNOSTICS: a line it lists, which no row of PROVOKED provokes"

    fresh unlisted
    edit "$m" 's/^\(\.It Li "earnings: [^"|]*\)"$/\1 indeed"/'
    refuses \
        "$self:*: the line that \`printf 'forty' | earnings\` writes, which $m DIAGNOSTICS lists"

    fresh readme-diagnostic
    edit "$r" 's/`\(earnings: [^`]*\)`/`\1 indeed`/'
    refuses "$r:*: a diagnostic it quotes, which $m DIAGNOSTICS lists"

    # Each exit status that the documents give, changed: the status of its command is not it.
    fresh readme-status
    edit "$r" 's/exit status 1,/exit status 2,/'
    refuses "$r:*: the exit status of \`printf '40 1,000?n' | earnings\` ($self:*)" \
        "$r:*: the exit status of \`earnings </\` ($self:*)"

    fresh success-status
    edit "$m" '/^\.Sh EXIT STATUS/,/^\.Sh/s/^\.It 0$/.It 3/'
    refuses "$m:*: the exit status of \`printf '40 12.5?n' | earnings\` ($self:*)"

    fresh error-status
    edit "$m" '/^\.Sh EXIT STATUS/,/^\.Sh/s/^\.It 1$/.It 2/'
    refuses "$m:*: the exit status of \`printf 'forty' | earnings\` ($self:*)" \
        "$m:*: the exit status of \`earnings </\` ($self:*)"

    fresh sigpipe-status
    edit "$m" 's/its status as 141\./its status as 142./'
    refuses "$m:*: the exit status of \`printf '40 12.5?n' | gone earnings\` ($self:*)"

    fresh ignored-status
    edit "$m" 's/exits with status 1\./exits with status 2./'
    refuses "$m:*: the exit status of \`printf '40 12.5?n' | { trap '' PIPE; gone earnings; }\`*"

    # A status said otherwise than a row's phrase says it: the status, and the row, cover nothing.
    fresh uncovered-status
    edit "$m" 's/a shell gives its status as 141/the shell says status 141/'
    refuses "$m:*: an exit status that no row of STATUSES covers" \
        "$self:*: a row that no sentence needs"

    # Each kind of quoted answer, changed: the program does not do with it what the sentence says.
    fresh readme-answer
    edit "$r" 's/`1,000`/`1000`/'
    refuses "$r:*: \`1000\`, which it says is not a number ($self:*)"

    fresh manual-answer
    edit "$m" 's/^\.Ql 12abc$/.Ql 12/'
    refuses "$m:*: \`12\`, which it says is not a number ($self:*)"

    fresh number-answer
    edit "$m" 's/^\.Ql +\.5 ,$/.Ql +.5x ,/'
    refuses "$m:*: \`+.5x\`, which it says is a number ($self:*)"

    fresh zero-answer
    edit "$m" 's/^\.Ql 1e-400 ,$/.Ql 1e-300 ,/'
    refuses "$m:*: \`1e-300\`, which it says reads as 0 ($self:*)"

    fresh largest-answer
    edit "$m" 's/^\.Ql 1\.7976931348623157e308 ,$/.Ql 1.7976931348623157e307 ,/'
    refuses "$m:*: \`1.7976931348623157e307\`, which it says is the largest double ($self:*)"

    fresh range-answer
    edit "$m" 's/^\.Ql -1e400 \.$/.Ql -1e300 ./'
    refuses "$m:*: \`-1e300\`, which it says is out of range ($self:*)"

    fresh leaves-answer
    edit "$m" 's/^\.Ql "abc 5" \.$/.Ql "bc 5" ./'
    refuses "$m:*: what a run leaves of \`12abc 5\` ($self:*)"

    fresh twice-answer
    edit "$m" 's/^\.Ql "{ earnings; earnings; } <file"$/.Ql "{ earnings; } <file"/'
    refuses "$m:*: \`{ earnings; } <file\` on a file of 40 12.5 2 3 ($self:*)"

    fresh rest-answer
    edit "$m" 's/^\.Ql "earnings || read -r rest"$/.Ql "earnings || true"/'
    refuses "$m:*: \`earnings || true\`, then a run, on * from a file ($self:*)"

    # The advice said to hold for a pipe too; an answer said to become what a row has no kind for.
    fresh rest-pipe
    edit "$m" 's/, but not from a pipe, from which/, and from a pipe, from which/'
    refuses "$self:*: a row that no sentence needs"

    fresh uncovered-answer
    edit "$m" 's/^reads as 0\.$/reads as nothing./'
    refuses "$m:*: an answer it quotes that no row of ANSWERS covers" \
        "$self:*: a row that no sentence needs"

    # The packages: a name of another shape, one that names the version, and another architecture
    # than the build's, where it makes a .deb; a generator that cpack does not have.
    fresh package-shape
    edit "$r" 's/`earnings_VERSION_amd64\.deb`/`earnings-VERSION_amd64.deb`/'
    refuses "$r:*: a package that the build's cpack makes"

    fresh package-version
    edit "$r" 's/`earnings-VERSION-1\.x86_64\.rpm`/`earnings-1.0.0-1.x86_64.rpm`/'
    refuses "$r:*: a package that the build's cpack makes"

    if [ -n "$deb" ]; then
        fresh package-architecture
        edit "$r" "s/\`earnings_VERSION_[^_\`]*\.deb\`/\`earnings_VERSION_x$deb.deb\`/"
        refuses "$r:*: a package that the build's cpack makes, with VERSION for *"
    fi

    fresh generator
    edit "$r" 's/cpack -G RPM/cpack -G RPMS/'
    refuses "$r:*: a generator of cpack -G"

    # The documents as they are, and a program that writes nothing on standard error and exits 1
    # where it succeeds and 0 where it fails.
    fresh wrong-program
    cat >"$dir/wrong" <<'EOF'
if "$@" 2>/dev/null; then exit 1; fi
EOF
    runs="$(quote "$shell" "$dir/wrong") $command"
    refuses "$self:*: \`printf 'forty' | earnings\`: standard error" \
        "$m:*: the exit status of \`printf 'forty' | earnings\` ($self:*)" \
        "$self:*: \`earnings </\`: standard error" \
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
    refuses "$self:*: \`earnings </\`: standard error"
fi
verdicts

if [ -n "$failed" ]; then
    echo "docs_refuses: failed:$failed"
    exit 1
fi
