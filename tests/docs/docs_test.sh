#!/bin/sh
# SPDX-License-Identifier: MIT
# What README and the manual say is what the program does and what the build makes.
#
#     sh docs_test.sh root=DIR platform=posix|windows version=VERSION deb=ARCH rpm=ARCH \
#         zip=SYSTEM cpack=CPACK COMMAND...
#
# DIR holds README.md and man/earnings.1.in, the manual's source. COMMAND... runs the program for
# `earnings`; on windows its lines end in CR LF, compared as LF. VERSION is the build's; ARCH is
# the .deb's, or the .rpm's, architecture where cpack makes one for the machine that README's
# examples are of, and empty otherwise; SYSTEM is the .zip's system name where cpack makes one;
# CPACK is the build's cpack, whose generators README's `cpack -G` may name.
#
# Checked, each against the program or the build:
# - every example of README (a fenced block that starts with "$ ") and of the manual's EXAMPLES
#   (a literal block that starts so), a Unix shell session: a line "$ command", then what it
#   shows, which is what the program writes on standard output and standard error together, as at
#   a terminal, and its status is 0. A command that is `earnings` alone is typed at a terminal,
#   whose echo shows each answer after its question: the last word of each line but the last is
#   typed, and the rest is the program's;
# - the questions and the result text that DESCRIPTION quotes; each amount that README ties to
#   its answers (`2e3` and `1.5e3` give `$3e+06`) and each row of the manual's table of answers and
#   amounts, and no amount that is not tied so;
# - each line under DIAGNOSTICS, provoked by a command of PROVOKED below, and each diagnostic that
#   README quotes, found among them;
# - each exit status that a sentence of either gives, by the commands of STATUSES, and each answer
#   that a sentence quotes, with what the sentence says becomes of it, by ANSWERS: a status or an
#   answer that no row covers fails, and so does a row that covers nothing;
# - each package that README names, as the build's cpack names it, with VERSION for the version,
#   and each generator that its `cpack -G` names, among those `cpack --help` lists.
# fail() reports each mismatch, with the file and line that hold what was expected; any fails the
# test, and so does a document in which nothing is found to check.
# shellcheck disable=SC2016 # run() evaluates its command, with the variables of the time
set -u
root='' platform='' version='' deb='' rpm='' zip='' cpack=''
while [ $# -gt 0 ]; do
    case $1 in
    root=*) root=${1#*=} ;;
    platform=*) platform=${1#*=} ;;
    version=*) version=${1#*=} ;;
    deb=*) deb=${1#*=} ;;
    rpm=*) rpm=${1#*=} ;;
    zip=*) zip=${1#*=} ;;
    cpack=*) cpack=${1#*=} ;;
    *) break ;;
    esac
    shift
done
case $platform in posix | windows) ;; *) root= ;; esac
if [ -z "$root" ] || [ -z "$version" ] || [ -z "$cpack" ] || [ $# -lt 1 ]; then
    echo "usage: sh docs_test.sh root=DIR platform=posix|windows version=VERSION deb=[ARCH]" \
        "rpm=[ARCH] zip=[SYSTEM] cpack=CPACK COMMAND..." >&2
    exit 2
fi
script=$0
# The names that the messages give the files, as the tree has them.
readme=README.md manual=man/earnings.1.in self=tests/docs/docs_test.sh

dir=$(mktemp -d "${TMPDIR:-/tmp}/earnings-docs.XXXXXX") || exit 2
trap 'rm -rf "$dir"' EXIT
trap 'exit 2' HUP INT TERM
: >"$dir/nothing"
failures=0
tab=$(printf '\t')

# The one report of a mismatch: where what was expected is written (FILE:LINE), what was checked
# there, then $dir/expected and $dir/got, line by line.
fail() {
    printf '%s: %s\n' "$1" "$2"
    show expected "$dir/expected"
    show got "$dir/got"
    failures=$((failures + 1))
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
# Writes the texts $2 and $3 to $dir/expected and $dir/got, each a line, for fail.
texts() {
    printf '%s\n' "$1" >"$dir/expected"
    printf '%s\n' "$2" >"$dir/got"
}
# Fails at $1 on $2 unless $dir/expected and $dir/got are the same.
compare() {
    cmp -s "$dir/expected" "$dir/got" || fail "$1" "$2"
}
lines() { echo $(($(wc -l <"$1"))); }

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
    if [ "$platform" = windows ]; then
        for output in "$3" ${4+"$4"}; do
            sed "s/$(printf '\r')\$//" "$output" >"$dir/lf" && cat "$dir/lf" >"$output"
        done
    fi
}
# Runs "$@" with standard output a pipe whose reader has gone, and returns its status: the reader
# closes its end, then says so through a FIFO, which "$@" waits for.
gone() {
    rm -f "$dir/ready"
    mkfifo "$dir/ready" || return 125
    {
        read -r _ <"$dir/ready"
        "$@"
        echo $? >"$dir/gone"
    } | {
        exec <&-
        echo >"$dir/ready"
    }
    return "$(cat "$dir/gone")"
}

# The tables below, each read from this script's text with the line of each row, to NAME.rows:
# LINE, then the fields, split at the first "|"s, a tab between each.
table() {
    awk -v name="$1" -v fields="$2" -v self="$self" '
        $0 == ": <<\047" name "\047" { on = 1; next }
        $0 == name { on = 0 }
        on && !/^#/ {
            row = self ":" NR
            for (i = 1; i < fields; i++) {
                at = index($0, "|")
                row = row "\t" substr($0, 1, at - 1)
                $0 = substr($0, at + 1)
            }
            print row "\t" $0
        }' "$script" >"$dir/$1.rows"
}

# What the documents say of an exit status: a phrase of the sentence that gives the status, the
# platform the command runs on (any, posix or windows, as tests/CMakeLists.txt names this build's;
# a row of another platform still covers its sentence, unrun), and the command that shows it, or
# DIAGNOSTICS for each command of PROVOKED. A sentence on one platform, as the Windows one, has a
# row of that platform.
: <<'STATUSES'
The result line was written|any|printf '40 12.5\n' | earnings
An error, as under|any|DIAGNOSTICS
not a number|any|printf '40 1,000\n' | earnings
input or output that fails|any|earnings </
input or output that fails|any|printf '40 12.5\n' | earnings >/dev/full
a shell gives its status as|posix|printf '40 12.5\n' | gone earnings
SIGPIPE ignored|posix|printf '40 12.5\n' | { trap '' PIPE; gone earnings; }
On Windows, which has no|windows|printf '40 12.5\n' | gone earnings
STATUSES
table STATUSES 3

# What the documents say of the answers they quote: a phrase of the sentence (or the clause,
# after "; ") that quotes them, and what becomes of each answer of one word it quotes:
#   number: taken, as the first answer, with 1 for the second;
#   not a number, out of range: the diagnostic of a first answer that is not one, or is out of it;
#   zero: the amount, with 1 for the second, is 0;
#   largest: taken, with 1 for the second, and out of range times 1.0000000000000002, the double
#   after 1, so that it is within two units in the last place of the largest double;
# Or of its quotes of several words: leaves: a regular file of the first, after a run, holds the
# second; twice: the command it quotes, on a file "file" of 40 12.5 2 3, makes two results; after
# a run that failed, the command it quotes lets the next run take the next line of a file (file),
# or from a pipe does not (pipe).
: <<'ANSWERS'
it is decimal text|number
is not a number|not a number
beyond the largest double|largest
reads as 0|zero
takes two answers each time|twice
the next reader gets|leaves
where standard input is a regular file|file
but not from a pipe|pipe
The first answer is too large|out of range
ANSWERS
table ANSWERS 2

# The command that provokes each line that the manual lists under DIAGNOSTICS: the line alone on
# standard error, and the status of an error. A line that ends in ": " is followed by the system's
# reason.
: <<'PROVOKED'
earnings: hours worked: no answer|printf '' | earnings
earnings: hours worked: not a number|printf 'forty' | earnings
earnings: hours worked: out of range|printf '1e400' | earnings
earnings: pay per hour: no answer|printf '40' | earnings
earnings: pay per hour: not a number|printf '40 forty' | earnings
earnings: pay per hour: out of range|printf '40 1e400' | earnings
earnings: amount earned: out of range|printf '1e200 1e200' | earnings
earnings: read error: |earnings </
earnings: write error: |printf '40 12.5' | earnings >/dev/full
PROVOKED
table PROVOKED 2

# Of the paragraph para, whose line k starts at offset starts[k] and is line first + k - 1: each
# sentence, or clause after "; ", to sentences, its quotes (in backquotes) blanked out; each quote
# to quotes, with the sentence's number; each exit status given in it to claims.
sentences_awk='
    function line_at(offset,    k) {
        for (k = lines; k > 1 && starts[k] > offset; k--)
            ;
        return first + k - 1
    }
    function sentences(section,    i, c, n, start, text, quoting, at, quote, rest, claimed) {
        n = length(para)
        start = 1
        text = ""
        for (i = 1; i <= n + 1; i++) {
            c = substr(para, i, 1)
            if (quoting && c != "`") {
                quote = quote c
                text = text " "
                continue
            }
            if (c == "`") {
                if (quoting)
                    print doc "#" sentence + 1 "\t" doc ":" line_at(at) "\t" section "\t" \
                        quote >>(dir "/quotes")
                quoting = !quoting
                quote = ""
                at = i
                text = text c
                continue
            }
            if (i <= n && !(c ~ /[.;]/ && substr(para, i + 1, 1) ~ /^( |)$/)) {
                text = text c
                continue
            }
            text = text c
            if (text ~ /[^ .;]/) {
                print doc "#" ++sentence "\t" doc ":" line_at(start) "\t" section "\t" \
                    text >>(dir "/sentences")
                for (rest = text; match(rest, /status (as |of )?[0-9]+/); ) {
                    claimed = substr(rest, RSTART, RLENGTH)
                    sub(/.* /, "", claimed)
                    print doc ":" line_at(start + RSTART - 1) "\t" claimed "\t" text \
                        >>(dir "/claims")
                    rest = substr(rest, 1, RSTART - 1) sprintf("%" RLENGTH "s", "") \
                        substr(rest, RSTART + RLENGTH)
                }
            }
            start = i + 1
            text = ""
        }
        para = ""
        lines = 0
    }
    # Adds the text of a line, number at, to the paragraph.
    function add(text, at) {
        if (lines == 0) {
            first = at
            para = text
        } else {
            para = para " " text
        }
        starts[++lines] = length(para) - length(text) + 1
    }
'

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
    # A finding, which the shell reports with fail.
    function finding(where, what, expected, got) {
        print where "\t" what "\t" expected "\t" got >>(dir "/findings")
    }
    BEGIN { doc = ENVIRON["doc"]; dir = ENVIRON["dir"] }
'

# README: the sessions of each example, and in the text around them, each amount tied to its
# answers, each other back-quoted amount, untied, each diagnostic quoted, each package named and
# each generator of `cpack -G`; then its sentences.
dir=$dir doc=$readme awk "$session_awk$sentences_awk"'
    function scan(    at, piece, quote) {
        while (match(para, /`[^`]*`[ ]+and[ ]+`[^`]*`[ ]+give[ ]+`\$[^`]*`/)) {
            piece = substr(para, RSTART, RLENGTH)
            at = line_at(RSTART)
            blank()
            split(piece, quote, "`")
            print doc ":" at "\t" quote[2] "\t" quote[4] "\t" substr(quote[6], 2) \
                >(dir "/r.amounts")
        }
        while (match(para, /`\$[-+.0-9][^`]*`/)) {
            finding(doc ":" line_at(RSTART), "an amount not tied to the answers that give it",
                "`HOURS` and `PAY` give " substr(para, RSTART, RLENGTH),
                substr(para, RSTART, RLENGTH))
            blank()
        }
        for (at = 1; match(substr(para, at), /`earnings: [^`]*`/); at += RSTART + RLENGTH - 1)
            print doc ":" line_at(at + RSTART - 1) "\t" \
                substr(para, at + RSTART, RLENGTH - 2) >(dir "/quoted")
        for (at = 1; match(substr(para, at), /earnings[-_][^` ]*\.(deb|rpm|zip)/);
                at += RSTART + RLENGTH - 1)
            print doc ":" line_at(at + RSTART - 1) "\t" substr(para, at + RSTART - 1, RLENGTH) \
                >(dir "/packages")
        for (at = 1; match(substr(para, at), /`-[^` ]*\.zip`/); at += RSTART + RLENGTH - 1)
            print substr(para, at + RSTART, RLENGTH - 2) >(dir "/alternatives")
        for (at = 1; match(substr(para, at), /cpack -G [^` ]*/); at += RSTART + RLENGTH - 1)
            print doc ":" line_at(at + RSTART - 1) "\t" \
                substr(para, at + RSTART + 8, RLENGTH - 9) >(dir "/generators")
        sentences("README")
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
    { add($0, NR) }
    END { scan() }
' "$root/$readme"

# The manual, its escapes for nothing, a minus, a backslash and a non-breaking space undone: the
# sessions of each literal block of EXAMPLES; of DESCRIPTION, the questions, its first literal
# block, and the text before the result; in its subsection "The result", each row of the table of
# answers and amounts, and each number quoted outside the table, untied; each line under
# DIAGNOSTICS; each status of EXIT STATUS; and the sentences of its text, each macro's words as
# they read, a .Ql or .Li in backquotes.
copy=$dir/manual
sed -e 's/\\&//g' -e 's/\\-/-/g' -e 's/\\e/\\/g' -e 's/\\~/ /g' "$root/$manual" >"$copy"
dir=$dir doc=$manual awk "$session_awk$sentences_awk"'
    # The words of a macro line, as they read.
    function words(line,    n, i, c, word, arg, count, out, macro, quoted) {
        count = 0
        n = length(line)
        for (i = 2; i <= n + 1; i++) {
            c = substr(line, i, 1)
            if (c == "\"" && word == "") {
                quoted = 1
            } else if (quoted && c == "\"") {
                arg[++count] = word
                word = ""
                quoted = 0
                i++
            } else if (quoted || (c != " " && i <= n)) {
                word = word c
            } else if (word != "") {
                arg[++count] = word
                word = ""
            }
        }
        macro = arg[1]
        out = ""
        if (macro == "Nm" && count == 1)
            return "earnings"
        for (i = 2; i <= count; i++) {
            if (arg[i] ~ /^[.,;:)?!]$/) {
                out = out arg[i]
                continue
            }
            if (i == 2 && (macro == "Ql" || macro == "Li"))
                arg[i] = "`" arg[i] "`"
            else if (i == 2 && macro == "Dq")
                arg[i] = "\"" arg[i]
            else if (i == 2 && macro == "Sq")
                arg[i] = "\047" arg[i]
            out = out (out == "" ? "" : " ") arg[i]
            if ((macro == "Dq" || macro == "Sq") && (i == count || arg[i + 1] ~ /^[.,;:)?!]$/))
                out = out (macro == "Dq" ? "\"" : "\047")
        }
        return out
    }
    function flush() {
        if (status != "" && lines > 0)
            print doc ":" status_at "\t" status "\t" para >>(dir "/claims")
        if (status != "")
            para = ""
        status = ""
        sentences(section "/" subsection)
    }
    /^\.\\"/ { next }
    /^\.Sh / { flush(); section = substr($0, 5); subsection = ""; previous = $0; next }
    /^\.Ss / { flush(); subsection = substr($0, 5) }
    /^\.Bd -literal/ { flush(); literal = 1; blocked = 0; previous = $0; next }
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
        print NR "\t" text >(dir "/result")
    }
    subsection == "The result" && /^\.Bl -column/ { table = 1 }
    table && /^\.El/ { table = 0 }
    table && /^\.It / {
        row = substr($0, 5)
        if (split(row, field, " Ta ") == 3 && field[1] field[2] field[3] !~ / /)
            print doc ":" NR "\t" field[1] "\t" field[2] "\t" field[3] >(dir "/m.amounts")
        else if (row !~ /^(Em|Sy) .* Ta (Em|Sy) .* Ta (Em|Sy) /)
            finding(doc ":" NR, "a row of the table of answers and amounts",
                "HOURS Ta PAY Ta AMOUNT, or a heading", $0)
    }
    subsection == "The result" && !table && /^\./ {
        for (i = split($0, word, " "); i > 1; i--) {
            number = word[i]
            sub(/^"/, "", number)
            if (word[i - 1] ~ /^\.?(Ql|Li|Dq|Sq)$/ && number ~ /^[-+]?\.?[0-9]/)
                finding(doc ":" NR, "an amount not tied to the answers that give it",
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
    section == "EXIT STATUS" && /^\.It [0-9]+$/ {
        flush()
        status = substr($0, 5)
        status_at = NR
        previous = $0
        next
    }
    /^\.(Pp|It|Bl|El|Ed|Sh|Ss|Dd|Dt|Os|ds)( |$)/ { flush(); previous = $0; next }
    /^\./ { add(words($0), NR); previous = $0; next }
    /^[^.]/ { add($0, NR) }
    { previous = $0 }
    END { flush() }
' "$copy"
touch "$dir/findings" "$dir/sentences" "$dir/quotes" "$dir/claims" "$dir/r.amounts" \
    "$dir/m.amounts" "$dir/questions" "$dir/result" "$dir/listed" "$dir/quoted" \
    "$dir/packages" "$dir/alternatives" "$dir/generators"

# Each example.
for command_file in "$dir"/[mr].*.command; do
    [ -f "$command_file" ] || continue
    name=${command_file%.command}
    where=$(cat "$name.where")
    command=$(cat "$command_file")
    run "$command" "$name.input" "$dir/got"
    what="what it shows"
    [ -s "$name.input" ] && what="what it shows, less the answers typed"
    cp "$name.expected" "$dir/expected"
    compare "$where: \$ $command" "$what"
    texts 0 "$status"
    compare "$where: \$ $command" "its exit status"
done
for doc in r:"$readme" m:"$manual EXAMPLES"; do
    set -- "$dir/${doc%%:*}".*.command
    [ -f "$1" ] || {
        texts 'a block that starts with "$ command"' none
        fail "${doc#*:}" "its examples"
    }
done

# The questions and the result text, which each amount comes after.
dialogue=
if [ "$(lines "$dir/questions")" -ne 2 ] || [ "$(lines "$dir/result")" -ne 1 ]; then
    texts 'a literal block of two lines; .Dq TEXT after "the text"' \
        "$(cat "$dir/questions" "$dir/result")"
    fail "$manual DESCRIPTION" "the two questions, and the text before the result"
else
    IFS=$tab read -r result_at result <"$dir/result"
    dialogue=$(sed -n 1p "$dir/questions")' '$(sed -n 2p "$dir/questions")
    dialogue="$dialogue $result"
    printf '%s500\n' "$dialogue" >"$dir/expected"
    run "printf '40 12.5\\n' | earnings" "$dir/nothing" "$dir/got"
    compare "$manual:$result_at" "the questions and the result text, for 40 and 12.5"

    # Each amount tied to its answers, in README and in the manual's table.
    [ -s "$dir/m.amounts" ] || {
        texts "HOURS Ta PAY Ta AMOUNT" "no row"
        fail "$manual The result" "its table of answers and amounts"
    }
    cat "$dir/r.amounts" "$dir/m.amounts" >"$dir/amounts"
    while IFS=$tab read -r where hours pay amount; do
        printf '%s%s\n' "$dialogue" "$amount" >"$dir/expected"
        run 'printf "%s %s\n" "$hours" "$pay" | earnings' "$dir/nothing" "$dir/got"
        compare "$where: answers $hours and $pay" "the amount"
        texts 0 "$status"
        compare "$where: answers $hours and $pay" "the exit status"
    done <"$dir/amounts"
fi

# Each row of the table $1 that covers a sentence of $2 (a phrase of the sentence in its second
# field), as the row, then the sentence's line, then the rest of the sentence's record; each row
# that covers none, and each line of $2 with no row, as findings. $3 names what a sentence has.
cover() {
    awk -F "$tab" -v OFS="$tab" -v what="$3" -v rows="$1" -v dir="$dir" '
        FILENAME == dir "/" rows ".rows" {
            row[++rows_n] = $0
            row_at[rows_n] = $1
            phrase[rows_n] = $2
            next
        }
        {
            covered = 0
            for (i = 1; i <= rows_n; i++)
                if (index($NF, phrase[i])) {
                    print row[i], $0
                    covered = used[i] = 1
                }
            if (!covered)
                print $1, what " that no row of " rows " covers", "a row for: " $NF, \
                    "none" >>(dir "/findings")
        }
        END {
            for (i = 1; i <= rows_n; i++)
                if (!used[i])
                    print row_at[i], "a row that no sentence needs", \
                        "a sentence with: " phrase[i], "none" >>(dir "/findings")
        }' "$dir/$1.rows" "$2"
}
# Each finding, reported.
report() {
    while IFS=$tab read -r where what expected got; do
        texts "$expected" "$got"
        fail "$where" "$what"
    done <"$dir/findings"
    : >"$dir/findings"
}

# Each exit status, of the command of each row that covers it.
cover STATUSES "$dir/claims" "an exit status" >"$dir/statuses"
error_status='' error_where=''
while IFS=$tab read -r row _ on command where claimed _; do
    if [ "$command" = DIAGNOSTICS ]; then
        error_status=$claimed error_where=$where
        continue
    fi
    [ "$on" = any ] || [ "$on" = "$platform" ] || continue
    run "$command" "$dir/nothing" "$dir/got"
    texts "$claimed" "$status"
    compare "$where" "the exit status of \`$command\` ($row)"
done <"$dir/statuses"

# Provokes each line that the manual lists, with the command of its row of PROVOKED: the line
# alone on standard error, and the status of an error, as EXIT STATUS gives it.
: >"$dir/provoked"
while IFS=$tab read -r row line command; do
    printf '%s\n' "$line" >>"$dir/provoked"
    if ! grep -F -x -e "$line" "$dir/listed" >/dev/null; then
        texts "$line" "not listed"
        fail "$row" "the line that \`$command\` writes, which $manual DIAGNOSTICS lists"
        continue
    fi
    run "$command" "$dir/nothing" "$dir/out" "$dir/got"
    case $line in
    *': ')
        # One line, the start and a reason.
        case $(cat "$dir/got") in
        "$line"?*) [ "$(lines "$dir/got")" -eq 1 ] && [ -z "$(tail -c 1 "$dir/got")" ] ;;
        *) false ;;
        esac || {
            printf '%sREASON\n' "$line" >"$dir/expected"
            fail "$row" "\`$command\`: standard error"
        }
        ;;
    *)
        printf '%s\n' "$line" >"$dir/expected"
        compare "$row" "\`$command\`: standard error"
        ;;
    esac
    if [ -n "$error_status" ]; then
        texts "$error_status" "$status"
        compare "$error_where" "the exit status of \`$command\` ($row)"
    fi
done <"$dir/PROVOKED.rows"
while IFS= read -r listed; do
    grep -F -x -e "$listed" "$dir/provoked" >/dev/null || {
        texts "$listed" "none"
        fail "$manual DIAGNOSTICS" "a line it lists, which no row of PROVOKED provokes"
    }
done <"$dir/listed"

# Each diagnostic that README quotes is listed: as it is, or as a start and a reason.
while IFS=$tab read -r where quoted; do
    grep -F -x -e "$quoted" "$dir/listed" >/dev/null && continue
    while IFS= read -r listed; do
        case $listed in *': ') ;; *) continue ;; esac
        case $quoted in "$listed"?*) continue 2 ;; esac
    done <"$dir/listed"
    texts "one of those listed" "$quoted"
    fail "$where" "a diagnostic it quotes, which $manual DIAGNOSTICS lists"
done <"$dir/quoted"

# Each answer quoted, with what becomes of it: the quotes of the sentences that rows of ANSWERS
# cover, each with the row's kind; one of one word, a number as README writes it or any in the
# manual's DESCRIPTION (but its result's table) and DIAGNOSTICS, that no row takes is a finding.
awk -F "$tab" -v OFS="$tab" -v dir="$dir" '
    FILENAME ~ /ANSWERS\.rows$/ {
        row[++rows_n] = $0
        row_at[rows_n] = $1
        phrase[rows_n] = $2
        next
    }
    FILENAME ~ /sentences$/ {
        for (i = 1; i <= rows_n; i++)
            if (index($4, phrase[i])) {
                covers[$1] = covers[$1] SUBSEP i
                used[i] = 1
            }
        next
    }
    {
        n = split(covers[$1], by, SUBSEP)
        taken = 0
        for (i = 2; i <= n; i++) {
            kind = row[by[i]]
            sub(/.*\t/, "", kind)
            several = kind ~ /^(leaves|twice|file|pipe)$/
            if (several != ($4 ~ / /))
                continue
            if (kind == "leaves") {
                left[$1] = left[$1] == "" ? $2 "\t" $4 : left[$1] "\t" $4
                if (split(left[$1], pair, "\t") == 3)
                    print row[by[i]], pair[1], pair[2] "\t" pair[3]
            } else {
                print row[by[i]], $2, $4
            }
            taken = 1
        }
        if (!taken && $4 !~ / / && ($3 == "README" ? $4 ~ /^[-+]?[.0-9]/ : \
                $3 ~ /^(DESCRIPTION|DIAGNOSTICS)\// && $3 != "DESCRIPTION/The result"))
            print $2, "an answer it quotes that no row of ANSWERS covers",
                "a row for what becomes of it", $4 >>(dir "/findings")
    }
    END {
        for (i = 1; i <= rows_n; i++)
            if (!used[i])
                print row_at[i], "a row that no sentence needs", "a sentence with: " phrase[i],
                    "none" >>(dir "/findings")
    }' "$dir/ANSWERS.rows" "$dir/sentences" "$dir/quotes" >"$dir/answers"
first="$(sed -n 1p "$dir/questions") "
printf '40 12.5 2 3\n' >"$dir/file"
while IFS=$tab read -r row _ kind where answer; do
    # A quote of several words is the command, or the text, to use.
    case $kind in
    number)
        run 'printf "%s 1\n" "$answer" | earnings' "$dir/nothing" "$dir/out"
        got="$status: $(cat "$dir/out")"
        texts "0: the result line" "$got"
        case $got in "0: $dialogue"?*) ;; *) false ;; esac ||
            fail "$where" "\`$answer\`, which it says is a number ($row)"
        ;;
    'not a number' | 'out of range')
        run 'printf "%s\n" "$answer" | earnings' "$dir/nothing" "$dir/out" "$dir/got"
        printf 'earnings: hours worked: %s\n' "$kind" >"$dir/expected"
        compare "$where" "\`$answer\`, which it says is $kind ($row)"
        ;;
    zero)
        run 'printf "%s 1\n" "$answer" | earnings' "$dir/nothing" "$dir/got"
        printf '%s0\n' "$dialogue" >"$dir/expected"
        compare "$where" "\`$answer\`, which it says reads as 0 ($row)"
        ;;
    largest)
        run 'printf "%s 1\n" "$answer" | earnings' "$dir/nothing" "$dir/out" "$dir/err"
        taken=taken
        [ "$status" -eq 0 ] || taken="status $status"
        run 'printf "%s 1.0000000000000002\n" "$answer" | earnings' "$dir/nothing" "$dir/out" \
            "$dir/err"
        texts "taken; times 1.0000000000000002, earnings: amount earned: out of range" \
            "$taken; times 1.0000000000000002, $(cat "$dir/err")"
        compare "$where" "\`$answer\`, which it says is the largest double ($row)"
        ;;
    leaves)
        taken=${answer%%"$tab"*} left=${answer#*"$tab"}
        printf '%s' "$taken" >"$dir/input"
        run '{ earnings >/dev/null 2>&1; cat; }' "$dir/input" "$dir/got"
        printf '%s' "$left" >"$dir/expected"
        compare "$where" "what a run leaves of \`$taken\` ($row)"
        ;;
    twice)
        printf '%s500\n%s6\n' "$dialogue" "$dialogue" >"$dir/expected"
        run "cd \"\$dir\" && $answer" "$dir/nothing" "$dir/got"
        compare "$where" "\`$answer\` on a file of 40 12.5 2 3 ($row)"
        ;;
    file | pipe)
        printf '12abc 5\n40 12.5\n' >"$dir/input"
        if [ "$kind" = file ]; then
            run "{ $answer; earnings; }" "$dir/input" "$dir/got"
            printf '%searnings: hours worked: not a number\n%s500\n' "$first" "$dialogue" \
                >"$dir/expected"
        else
            run "cat | { $answer; earnings; }" "$dir/input" "$dir/got"
            printf '%searnings: hours worked: not a number\n%searnings: hours worked: no answer\n' \
                "$first" "$first" >"$dir/expected"
        fi
        compare "$where" "\`$answer\`, then a run, on 12abc 5 and 40 12.5 from a $kind ($row)"
        ;;
    esac
done <"$dir/answers"

# Each package that README names is the build's, with VERSION for its version, and where this
# build makes no such package, one of that shape; a .zip may be the build's with the end that
# README gives in its place, as "(or `-win32.zip`)". Each generator that `cpack -G` names is
# cpack's.
while IFS=$tab read -r where name; do
    case $name in
    *.deb) made=${deb:+earnings_${version}_${deb}.deb} shape='earnings_VERSION_*.deb' ;;
    *.rpm) made=${rpm:+earnings-${version}-1.${rpm}.rpm} shape='earnings-VERSION-1.*.rpm' ;;
    *) made=${zip:+earnings-${version}-${zip}.zip} shape='earnings-VERSION-win*.zip' ;;
    esac
    # shellcheck disable=SC2254 # the shape is a pattern
    case $name in
    $shape) ;;
    *)
        texts "$shape" "$name"
        fail "$where" "a package that the build's cpack makes"
        continue
        ;;
    esac
    [ -z "$made" ] && continue
    case $name in
    *.zip) grep -F -x -e "-$zip.zip" "$dir/alternatives" >/dev/null && continue ;;
    esac
    texts "$made" "$(printf '%s\n' "$name" | sed "s/VERSION/$version/")"
    compare "$where" "a package that the build's cpack makes, with VERSION for $version"
done <"$dir/packages"
"$cpack" --help | awk '/^Generators/ { on = 1; next } on && $2 == "=" { print $1 }' \
    >"$dir/cpack-generators"
[ -s "$dir/cpack-generators" ] || {
    texts "the generators that cpack --help lists" "none"
    fail "$cpack --help" "its generators"
}
while IFS=$tab read -r where generator; do
    grep -F -x -e "$generator" "$dir/cpack-generators" >/dev/null || {
        texts "one of: $(tr '\n' ' ' <"$dir/cpack-generators")" "$generator"
        fail "$where" "a generator of cpack -G"
    }
done <"$dir/generators"

report
if [ "$failures" -gt 0 ]; then
    echo "docs: $failures failed"
    exit 1
fi
