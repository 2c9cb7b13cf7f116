#!/bin/sh
# SPDX-License-Identifier: MIT
# The docs' copies of the dialogue are what the program writes, and the manual reads at 80 columns.
#
#     sh docs_test.sh text README MANUAL LINE-END COMMAND...
#     sh docs_test.sh width PAGE [MAN]
#
# text: runs every example of README (a fenced block that starts with "$ ") and of the manual
# page's EXAMPLES (a literal block that starts so), COMMAND... running the program for
# `earnings`; runs the questions and the result text that the manual's DESCRIPTION quotes, every
# amount that README ties to its answers (`2e3` and `1.5e3` give `$3e+06`) and every row of the
# manual's table of answers and amounts; provokes each line under DIAGNOSTICS, and finds each
# diagnostic that README quotes among them. MANUAL is the page's source, man/earnings.1.in.
# LINE-END is lf, or crlf for a program whose lines end in CR LF, compared as LF.
#
# width: renders PAGE, the configured page, with MAN (man-db's man) at 80 columns, and finds no
# line wider; without MAN it says that it is skipped.
#
# An example is a Unix shell session: a line "$ command", then what it shows, which is what the
# program writes on standard output and standard error together, as at a terminal, and its status
# is 0. A command that is `earnings` alone is typed at a terminal, whose echo shows each answer
# after its question: the last word of each line but the last is typed, and the rest is the
# program's. Each mismatch is reported with what was expected and what came; any fails the test,
# and so does a document in which nothing is found to check.
set -u
mode=${1-}
[ $# -gt 0 ] && shift
case $mode in
text) [ $# -ge 4 ] && { [ "$3" = lf ] || [ "$3" = crlf ]; } ;;
width) [ $# -ge 1 ] ;;
*) false ;;
esac || {
    echo "usage: sh docs_test.sh text README MANUAL lf|crlf COMMAND... | width PAGE [MAN]" >&2
    exit 2
}

dir=$(mktemp -d "${TMPDIR:-/tmp}/earnings-docs.XXXXXX") || exit 2
trap 'rm -rf "$dir"' EXIT
trap 'exit 2' HUP INT TERM
: >"$dir/failed"
: >"$dir/nothing"
tab=$(printf '\t')

# Reports a mismatch: where, what was checked there, then the files of what was expected and of what
# came, line by line. The count is kept in a file, so that a subshell's failures count too.
mismatch() {
    printf '%s: %s\n' "$1" "$2"
    show expected "$3"
    show got "$4"
    echo >>"$dir/failed"
}
show() {
    printf '  %s:\n' "$1"
    if [ -s "$2" ]; then
        awk '{ print "    [" $0 "]" }' "$2"
        [ -n "$(tail -c 1 "$2")" ] && echo '    (no line end)'
    else
        echo '    (nothing)'
    fi
    return 0
}
# The same, with what was expected and what came as text.
complain() {
    printf '%s\n' "$3" >"$dir/expected.text"
    printf '%s\n' "$4" >"$dir/got.text"
    mismatch "$1" "$2" "$dir/expected.text" "$dir/got.text"
}
lines() { echo $(($(wc -l <"$1"))); }

if [ "$mode" = width ]; then
    page=$1
    if [ $# -lt 2 ]; then
        echo "docs width skipped: no man to render $page with"
        exit 0
    fi
    # UTF-8, where there is such a locale, so that a character of several bytes counts as one;
    # each line is measured in bytes, less UTF-8's continuation bytes.
    unset MAN_KEEP_FORMATTING
    LC_ALL=C.UTF-8 MANWIDTH=80 "$2" -l "$page" >"$dir/page"
    LC_ALL=C tr -d '\200-\277' <"$dir/page" >"$dir/characters"
    page=$page failed=$dir/failed LC_ALL=C awk '
        function complain(what, expected, got) {
            printf "%s at 80 columns%s\n  expected:\n    %s\n  got:\n    [%s]\n", page, what,
                expected, got
            print "" >>failed
        }
        BEGIN { page = ENVIRON["page"]; failed = ENVIRON["failed"] }
        NF { text = 1 }
        length($0) > 80 {
            complain(", line " NR ": " length($0) " characters wide", "at most 80 characters", $0)
        }
        END { if (!text) complain(": its text", "some", "") }' "$dir/characters"
else
    readme=$1 manual=$2 line_end=$3
    shift 3
    readme_name=${readme##*/} manual_name=${manual##*/}

    # `earnings` in the commands: the program, through the emulator if any.
    program=
    for word; do
        program="$program '$(printf '%s' "$word" | sed "s/'/'\\\\''/g")'"
    done
    eval "earnings() { $program \"\$@\"; }"

    # Runs the command $1 in a subshell, with standard input from $2 and standard output to $3,
    # and standard error to $4, or to $3 too; sets status.
    run() {
        if [ $# -gt 3 ]; then
            (eval "$1") <"$2" >"$3" 2>"$4"
        else
            (eval "$1") <"$2" >"$3" 2>&1
        fi
        status=$?
        if [ "$line_end" = crlf ]; then
            for output in "$3" ${4+"$4"}; do
                sed "s/$(printf '\r')\$//" "$output" >"$dir/lf" && cat "$dir/lf" >"$output"
            done
        fi
    }

    # Writes the session of the "$ " line at `at` in `doc`, and the n lines it shows, shown[1..n],
    # to the files of name: .where, .command, .input (typed at a terminal), .expected.
    session_awk='
        function session(name, at, command, n,    i, expected, input) {
            expected = name ".expected"
            input = name ".input"
            printf "" >expected
            printf "" >input
            for (i = 1; i <= n; i++) {
                if (command == "earnings" && i < n) {
                    match(shown[i], /[^ ]*$/)
                    printf "%s", substr(shown[i], 1, RSTART - 1) >expected
                    print substr(shown[i], RSTART) >input
                } else {
                    print shown[i] >expected
                }
            }
            print doc ":" at >(name ".where")
            print command >(name ".command")
            close(expected)
            close(input)
            close(name ".where")
            close(name ".command")
        }
        # The sessions of the block of lines block[1..n], at lines line[1..n], in files named
        # after prefix; a block that does not start with "$ " is not an example.
        function sessions(prefix, n,    i, at, command, shown_lines) {
            if (n == 0 || block[1] !~ /^\$ /)
                return
            for (i = 1; i <= n + 1; i++) {
                if (i > n || block[i] ~ /^\$ /) {
                    if (i > 1)
                        session(sprintf("%s.%03d", prefix, ++examples), at, command, shown_lines)
                    if (i <= n) {
                        command = substr(block[i], 3)
                        at = line[i]
                        shown_lines = 0
                    }
                } else {
                    shown[++shown_lines] = block[i]
                }
            }
        }
        function complain(at, what, expected, got) {
            printf "%s:%d: %s\n  expected:\n    [%s]\n  got:\n    [%s]\n", doc, at, what,
                expected, got
            print "" >>(dir "/failed")
        }
        BEGIN { doc = ENVIRON["doc"]; dir = ENVIRON["dir"] }
    '

    # README: the sessions of each example, and in the text around them, each amount tied to its
    # answers, each other back-quoted amount, untied, and each diagnostic quoted.
    dir=$dir doc=$readme_name awk "$session_awk"'
        # A paragraph, para, whose line k starts at starts[k] and is line first + k - 1.
        function scan(    at, k, piece, quote) {
            while (match(para, /`[^`]*`[ ]+and[ ]+`[^`]*`[ ]+give[ ]+`\$[^`]*`/)) {
                piece = substr(para, RSTART, RLENGTH)
                at = line_at(RSTART)
                blank()
                split(piece, quote, "`")
                print doc ":" at "\t" quote[2] "\t" quote[4] "\t" substr(quote[6], 2) \
                    >(dir "/r.amounts")
            }
            while (match(para, /`\$[-+.0-9][^`]*`/)) {
                complain(line_at(RSTART), "an amount not tied to the answers that give it",
                    "`HOURS` and `PAY` give " substr(para, RSTART, RLENGTH),
                    substr(para, RSTART, RLENGTH))
                blank()
            }
            while (match(para, /`earnings: [^`]*`/)) {
                print doc ":" line_at(RSTART) "\t" substr(para, RSTART + 1, RLENGTH - 2) \
                    >(dir "/quoted")
                blank()
            }
            para = ""
            lines = 0
        }
        function line_at(offset,    k) {
            for (k = lines; k > 1 && starts[k] > offset; k--)
                ;
            return first + k - 1
        }
        # Blanks out what match() found, keeping the offsets of what follows.
        function blank(    fill) {
            fill = sprintf("%" RLENGTH "s", "")
            para = substr(para, 1, RSTART - 1) fill substr(para, RSTART + RLENGTH)
        }
        /^```/ {
            if (fenced)
                sessions(dir "/r", blocked)
            else
                scan()
            fenced = !fenced
            blocked = 0
            next
        }
        fenced {
            block[++blocked] = $0
            line[blocked] = NR
            next
        }
        /^[ \t]*$/ { scan(); next }
        {
            if (lines == 0) {
                first = NR
                para = $0
            } else {
                para = para " " $0
            }
            starts[++lines] = length(para) - length($0) + 1
        }
        END { scan() }
    ' "$readme"

    # The manual, its escapes for nothing, a minus and a backslash undone: the sessions of each
    # literal block of EXAMPLES; of DESCRIPTION, the questions, its first literal block, and the
    # text before the result; in its subsection "The result", each row of the table of answers and
    # amounts, and each number quoted outside the table, untied; and each line under DIAGNOSTICS.
    sed -e 's/\\&//g' -e 's/\\-/-/g' -e 's/\\e/\\/g' "$manual" >"$dir/manual"
    # shellcheck disable=SC2097,SC2098 # awk gets the shell's own $dir
    dir=$dir doc=$manual_name awk "$session_awk"'
        /^\.Sh / { section = substr($0, 5); subsection = ""; previous = $0; next }
        /^\.Ss / { subsection = substr($0, 5) }
        /^\.Bd -literal/ { literal = 1; blocked = 0; previous = $0; next }
        literal && /^\.Ed/ {
            literal = 0
            if (section == "EXAMPLES")
                sessions(dir "/m", blocked)
            else if (section == "DESCRIPTION" && !questions++)
                for (i = 1; i <= blocked; i++)
                    print block[i] >(dir "/questions")
        }
        literal {
            block[++blocked] = $0
            line[blocked] = NR
            next
        }
        section == "DESCRIPTION" && previous ~ /after the text$/ && /^\.Dq / {
            text = substr($0, 5)
            sub(/ [,.;:]$/, "", text)
            print text >(dir "/result")
        }
        subsection == "The result" && /^\.Bl -column/ { table = 1 }
        table && /^\.El/ { table = 0 }
        table && /^\.It / {
            row = substr($0, 5)
            if (split(row, field, " Ta ") == 3 && field[1] field[2] field[3] !~ / /)
                print doc ":" NR "\t" field[1] "\t" field[2] "\t" field[3] >(dir "/m.amounts")
            else if (row !~ /^(Em|Sy) .* Ta (Em|Sy) .* Ta (Em|Sy) /)
                complain(NR, "a row of the table of answers and amounts",
                    "HOURS Ta PAY Ta AMOUNT, or a heading", $0)
        }
        subsection == "The result" && !table && /^\./ {
            for (i = split($0, word, " "); i > 1; i--) {
                number = word[i]
                sub(/^"/, "", number)
                if (word[i - 1] ~ /^\.?(Ql|Li|Dq|Sq)$/ && number ~ /^[-+]?\.?[0-9]/)
                    complain(NR, "an amount not tied to the answers that give it",
                        "a row of the table", $0)
            }
        }
        # "what: a | b | c" stands for three lines; one with a reason, for all that start so.
        section == "DIAGNOSTICS" && /^\.It / {
            item = substr($0, 5)
            if (item ~ /^Li "[^"]*" Ns Ar reason$/) {
                sub(/^Li "/, "", item)
                sub(/" Ns Ar reason$/, "", item)
            } else if (item ~ /^Li "[^"]*: [^"]*"$/) {
                item = substr(item, 5, length(item) - 5)
                start = item
                sub(/[^:]*$/, "", start)
                count = split(substr(item, length(start) + 2), problem, " [|] ")
                for (i = 1; i < count; i++)
                    print start " " problem[i] >(dir "/listed")
                item = start " " problem[count]
            }
            print item >(dir "/listed")
        }
        { previous = $0 }
    ' "$dir/manual"

    # Each example.
    for command_file in "$dir"/[mr].*.command; do
        [ -f "$command_file" ] || continue
        name=${command_file%.command}
        where=$(cat "$name.where")
        command=$(cat "$command_file")
        run "$command" "$name.input" "$name.got"
        what="what it shows"
        [ -s "$name.input" ] && what="what it shows, less the answers typed"
        cmp -s "$name.expected" "$name.got" ||
            mismatch "$where: \$ $command" "$what" "$name.expected" "$name.got"
        [ "$status" -eq 0 ] || complain "$where: \$ $command" "its exit status" 0 "$status"
    done
    for doc in r:"$readme_name" m:"$manual_name EXAMPLES"; do
        set -- "$dir/${doc%%:*}".*.command
        [ -f "$1" ] ||
            complain "${doc#*:}" "its examples" 'a block that starts with "$ command"' "none"
    done

    # The questions and the result text, which each amount comes after.
    touch "$dir/questions" "$dir/result"
    if [ "$(lines "$dir/questions")" -ne 2 ] || [ "$(lines "$dir/result")" -ne 1 ]; then
        complain "$manual_name DESCRIPTION" "the two questions, and the text before the result" \
            "a literal block of two lines; .Dq TEXT after \"the text\"" \
            "$(cat "$dir/questions" "$dir/result")"
    else
        dialogue=$(sed -n 1p "$dir/questions")' '$(sed -n 2p "$dir/questions")
        dialogue="$dialogue $(cat "$dir/result")"
        printf '%s500\n' "$dialogue" >"$dir/expected"
        run "printf '40 12.5\\n' | earnings" "$dir/nothing" "$dir/got"
        cmp -s "$dir/expected" "$dir/got" ||
            mismatch "$manual_name DESCRIPTION" \
                "the questions and the result text, for 40 and 12.5" \
                "$dir/expected" "$dir/got"

        # Each amount tied to its answers, in README and in the manual's table.
        touch "$dir/r.amounts" "$dir/m.amounts"
        [ -s "$dir/m.amounts" ] ||
            complain "$manual_name The result" "its table of answers and amounts" \
                "HOURS Ta PAY Ta AMOUNT" "no row"
        cat "$dir/r.amounts" "$dir/m.amounts" >"$dir/amounts"
        while IFS=$tab read -r where hours pay amount; do
            printf '%s%s\n' "$dialogue" "$amount" >"$dir/expected"
            # shellcheck disable=SC2016 # run() evaluates the command
            run 'printf "%s %s\n" "$hours" "$pay" | earnings' "$dir/nothing" "$dir/got"
            cmp -s "$dir/expected" "$dir/got" ||
                mismatch "$where: answers $hours and $pay" "the amount" "$dir/expected" "$dir/got"
            [ "$status" -eq 0 ] ||
                complain "$where: answers $hours and $pay" "the exit status" 0 "$status"
        done <"$dir/amounts"
    fi

    # Provokes the line $1, which the manual lists, with the command $2: the line alone on standard
    # error, and status 1. A line that ends in ": " is followed by the system's reason.
    touch "$dir/listed" "$dir/provoked"
    provoke() {
        printf '%s\n' "$1" >>"$dir/provoked"
        if ! grep -F -x -e "$1" "$dir/listed" >/dev/null; then
            complain "$manual_name DIAGNOSTICS" "the line that \`$2\` writes" "$1" "not listed"
            return
        fi
        run "$2" "$dir/nothing" "$dir/out" "$dir/err"
        case $1 in
        *': ')
            # One line, the start and a reason.
            case $(cat "$dir/err") in
            "$1"?*) [ "$(lines "$dir/err")" -eq 1 ] && [ -z "$(tail -c 1 "$dir/err")" ] ;;
            *) false ;;
            esac || complain "$manual_name DIAGNOSTICS" "\`$2\`: standard error" \
                "${1}REASON" "$(cat "$dir/err")"
            ;;
        *)
            printf '%s\n' "$1" >"$dir/expected"
            cmp -s "$dir/expected" "$dir/err" ||
                mismatch "$manual_name DIAGNOSTICS" "\`$2\`: standard error" "$dir/expected" \
                    "$dir/err"
            ;;
        esac
        [ "$status" -eq 1 ] || complain "$manual_name DIAGNOSTICS" "\`$2\`: its exit status" \
            1 "$status"
    }
    # "not a number" as each of the manual's kinds of it: a word, a dangling exponent and a number
    # glued to something else.
    provoke 'earnings: hours worked: no answer' "printf '' | earnings"
    provoke 'earnings: hours worked: not a number' "printf 'forty' | earnings"
    provoke 'earnings: hours worked: not a number' "printf '4e' | earnings"
    provoke 'earnings: hours worked: not a number' "printf '1,5' | earnings"
    provoke 'earnings: hours worked: out of range' "printf '1e400' | earnings"
    provoke 'earnings: pay per hour: no answer' "printf '40' | earnings"
    provoke 'earnings: pay per hour: not a number' "printf '40 forty' | earnings"
    provoke 'earnings: pay per hour: not a number' "printf '40 4e' | earnings"
    provoke 'earnings: pay per hour: not a number' "printf '40 1,5' | earnings"
    provoke 'earnings: pay per hour: out of range' "printf '40 1e400' | earnings"
    provoke 'earnings: amount earned: out of range' "printf '1e200 1e200' | earnings"
    provoke 'earnings: read error: ' "earnings </"
    provoke 'earnings: write error: ' "printf '40 12.5' | earnings >/dev/full"
    while IFS= read -r listed; do
        grep -F -x -e "$listed" "$dir/provoked" >/dev/null ||
            complain "$manual_name DIAGNOSTICS" "a command that provokes a line it lists" \
                "$listed" "none"
    done <"$dir/listed"

    # Each diagnostic that README quotes is listed: as it is, or as a start and a reason.
    touch "$dir/quoted"
    while IFS=$tab read -r where quoted; do
        grep -F -x -e "$quoted" "$dir/listed" >/dev/null && continue
        while IFS= read -r listed; do
            case $listed in *': ') ;; *) continue ;; esac
            case $quoted in "$listed"?*) continue 2 ;; esac
        done <"$dir/listed"
        complain "$where" "a diagnostic it quotes, which $manual_name DIAGNOSTICS lists" \
            "one of those listed" "$quoted"
    done <"$dir/quoted"
fi

failures=$(lines "$dir/failed")
if [ "$failures" -gt 0 ]; then
    echo "docs: $failures failed"
    exit 1
fi
