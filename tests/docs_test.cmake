# SPDX-License-Identifier: MIT
# The docs' copies of the dialogue are what the program writes. Runs every example of README.md
# and of the manual page's EXAMPLES with a POSIX shell, the program standing for `earnings`, and
# compares what it shows with the example; checks the questions and the result text that the
# manual's DESCRIPTION quotes; and provokes each diagnostic that the manual lists under
# DIAGNOSTICS, and that the README quotes, and compares the line the program writes.
#
# Both documents show Unix shell sessions: a line "$ command", then what it shows. A command that
# is `earnings` alone is typed at a terminal, whose echo shows each answer after its question: what
# is typed is the last word of each line before the last, and the program's own output is the
# rest. Any other command runs as it stands. On Windows the program's lines end in CR LF, which
# are compared as LF.
cmake_minimum_required(VERSION 3.22) # the policies of the build: IN_LIST, among others
include("${SETTINGS}")
set(OUT "${BUILD_DIR}/tests/docs-test")
if(NOT SH)
    message("docs skipped: no POSIX shell (sh) to run the examples with")
    return()
endif()
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
file(WRITE "${OUT}/nothing" "")

# `earnings` in the examples is this shell function: the program, through the emulator if any.
set(words ${EMULATOR} "${PROGRAM}")
set(function "earnings() {")
foreach(word IN LISTS words)
    string(REPLACE "'" "'\\''" word "${word}")
    string(APPEND function " '${word}'")
endforeach()
string(APPEND function " \"$@\"; }\n")

set(failures 0)
set(sessions "") # where examples were found and run

# Runs `command` in the shell with `input` on standard input; sets <prefix>_out, _err, _status.
function(run_shell prefix command input)
    execute_process(COMMAND "${SH}" -c "${function}${command}"
        INPUT_FILE "${input}"
        OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status
        TIMEOUT 40) # the runner's deadline under an emulator
    if(WINDOWS)
        string(REPLACE "\r\n" "\n" out "${out}")
        string(REPLACE "\r\n" "\n" err "${err}")
    endif()
    set(${prefix}_out "${out}" PARENT_SCOPE)
    set(${prefix}_err "${err}" PARENT_SCOPE)
    set(${prefix}_status "${status}" PARENT_SCOPE)
endfunction()

function(failed what expected got)
    message("docs: ${what}\n  expected: [${expected}]\n  got:      [${got}]")
    math(EXPR failures "${failures} + 1")
    set(failures ${failures} PARENT_SCOPE)
endfunction()

# The lines of a text as a list. Semicolons and brackets, which a list would take apart or treat
# as quoting, stand as control bytes until decode() puts them back.
string(ASCII 1 semicolon)
string(ASCII 2 open_bracket)
string(ASCII 3 close_bracket)
function(split_lines text variable)
    string(REPLACE ";" "${semicolon}" text "${text}")
    string(REPLACE "[" "${open_bracket}" text "${text}")
    string(REPLACE "]" "${close_bracket}" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(${variable} "${lines}" PARENT_SCOPE)
endfunction()
function(decode variable)
    set(text "${${variable}}")
    string(REPLACE "${semicolon}" ";" text "${text}")
    string(REPLACE "${open_bracket}" "[" text "${text}")
    string(REPLACE "${close_bracket}" "]" text "${text}")
    set(${variable} "${text}" PARENT_SCOPE)
endfunction()

# Checks one example: `command` and the lines it shows, joined by line ends.
function(check_example where command shown)
    decode(command)
    decode(shown)
    set(input "${OUT}/nothing")
    set(expected "${shown}\n")
    if(command STREQUAL "earnings")
        # Typed at a terminal: each line but the last ends in an answer that the echo shows.
        split_lines("${shown}" lines)
        list(POP_BACK lines last)
        set(typed "")
        set(expected "")
        foreach(line IN LISTS lines)
            if(NOT line MATCHES "^(.* )([^ ]+)$")
                failed("${where}: \"${line}\" does not end in a typed answer" "" "")
                set(failures ${failures} PARENT_SCOPE)
                return()
            endif()
            string(APPEND expected "${CMAKE_MATCH_1}")
            string(APPEND typed "${CMAKE_MATCH_2}\n")
        endforeach()
        string(APPEND expected "${last}\n")
        decode(expected)
        decode(typed)
        string(MD5 name "${where}")
        set(input "${OUT}/typed-${name}")
        file(WRITE "${input}" "${typed}")
    endif()
    run_shell(example "${command}" "${input}")
    if(NOT example_out STREQUAL expected)
        failed("${where}: $ ${command}" "${expected}" "${example_out}")
    elseif(NOT example_status EQUAL 0 OR NOT example_err STREQUAL "")
        failed("${where}: $ ${command}: status and standard error" "0 and nothing"
            "${example_status} and ${example_err}")
    endif()
    set(failures ${failures} PARENT_SCOPE)
endfunction()

# Checks each session of a block of lines: a "$ " line, then the lines it shows.
function(check_sessions where lines)
    set(command "")
    set(shown "")
    foreach(line IN LISTS lines ITEMS "$ ")
        if(line MATCHES "^\\$ (.*)$")
            set(next "${CMAKE_MATCH_1}")
            if(NOT command STREQUAL "")
                string(REPLACE ";" "\n" shown "${shown}")
                check_example("${where}" "${command}" "${shown}")
                list(APPEND sessions "${where}")
            endif()
            set(command "${next}")
            set(shown "")
        else()
            list(APPEND shown "${line}")
        endif()
    endforeach()
    set(sessions "${sessions}" PARENT_SCOPE)
    set(failures ${failures} PARENT_SCOPE)
endfunction()

# README.md: each fenced block, with an info string or not, that starts with "$ ".
file(READ "${SOURCE_DIR}/README.md" readme)
split_lines("${readme}" lines)
set(block "")
set(in_block OFF)
foreach(line IN LISTS lines)
    if(line MATCHES "^```")
        if(in_block AND block)
            list(GET block 0 first)
            if(first MATCHES "^\\$ ")
                check_sessions("README.md" "${block}")
            endif()
            set(block "")
            set(in_block OFF)
        else()
            set(in_block ON)
        endif()
    elseif(in_block)
        list(APPEND block "${line}")
    endif()
endforeach()

# The manual page, its source with roff's escapes for a backslash and for nothing undone: each
# literal block of EXAMPLES, and of DESCRIPTION the questions and the text before the result.
file(READ "${SOURCE_DIR}/man/earnings.1.in" manual)
string(REPLACE "\\e" "\\" manual "${manual}")
string(REPLACE "\\&" "" manual "${manual}")
split_lines("${manual}" lines)
set(section "")
set(block "")
set(in_block OFF)
set(questions "")
set(diagnostics "")
foreach(line IN LISTS lines)
    if(line MATCHES "^\\.Sh (.*)$")
        set(section "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^\\.Bd -literal")
        set(in_block ON)
    elseif(line STREQUAL ".Ed" AND in_block)
        if(section STREQUAL "EXAMPLES")
            check_sessions("earnings.1 EXAMPLES" "${block}")
        elseif(section STREQUAL "DESCRIPTION" AND questions STREQUAL "")
            set(questions "${block}")
        endif()
        set(block "")
        set(in_block OFF)
    elseif(in_block)
        list(APPEND block "${line}")
    elseif(section STREQUAL "DIAGNOSTICS" AND line MATCHES "^\\.It Li \"([^\"]*)\"( Ns Ar reason)?$")
        # "what: a | b | c" stands for three lines; one with a reason, for all that start so.
        set(diagnostic "${CMAKE_MATCH_1}")
        if(CMAKE_MATCH_2)
            list(APPEND diagnostics "${diagnostic}")
        else()
            string(REGEX MATCH "^(.*: )([^:]*)$" _ "${diagnostic}")
            set(start "${CMAKE_MATCH_1}")
            string(REPLACE " | " ";" problems "${CMAKE_MATCH_2}")
            foreach(problem IN LISTS problems)
                list(APPEND diagnostics "${start}${problem}")
            endforeach()
        endif()
    endif()
endforeach()

string(REGEX MATCH "after the text;\\.Dq ([^;]*) ,;" _ "${lines}")
set(result_text "${CMAKE_MATCH_1}")
list(LENGTH questions count)
if(NOT count EQUAL 2 OR result_text STREQUAL "")
    failed("earnings.1 DESCRIPTION: its two questions and the text before the result"
        "two lines, then .Dq TEXT ," "${questions} and ${result_text}")
else()
    list(JOIN questions " " expected)
    decode(expected)
    decode(result_text)
    set(expected "${expected} ${result_text}500\n")
    run_shell(description "printf '40 12.5\\n' | earnings" "${OUT}/nothing")
    if(NOT description_out STREQUAL expected)
        failed("earnings.1 DESCRIPTION: the questions and the result text" "${expected}"
            "${description_out}")
    endif()
endif()

# What provokes each diagnostic, with status 1: "not a number" as each of the manual's kinds of it
# does, a word, a dangling exponent and a number glued to something else. A reason is the
# system's, and only has to be there.
set(provocations
    "earnings: hours worked: no answer" "printf '' | earnings"
    "earnings: hours worked: not a number" "printf 'forty' | earnings"
    "earnings: hours worked: not a number" "printf '4e' | earnings"
    "earnings: hours worked: not a number" "printf '1,5' | earnings"
    "earnings: hours worked: out of range" "printf '1e400' | earnings"
    "earnings: pay per hour: no answer" "printf '40' | earnings"
    "earnings: pay per hour: not a number" "printf '40 forty' | earnings"
    "earnings: pay per hour: not a number" "printf '40 4e' | earnings"
    "earnings: pay per hour: not a number" "printf '40 1,5' | earnings"
    "earnings: pay per hour: out of range" "printf '40 1e400' | earnings"
    "earnings: amount earned: out of range" "printf '1e200 1e200' | earnings"
    "earnings: read error: " "earnings </"
    "earnings: write error: " "printf '40 12.5' | earnings >/dev/full")
set(provoked "")
while(provocations)
    list(POP_FRONT provocations diagnostic command)
    list(APPEND provoked "${diagnostic}")
    if(NOT diagnostic IN_LIST diagnostics)
        failed("earnings.1 DIAGNOSTICS does not list a line that `${command}` writes"
            "${diagnostic}" "")
        continue()
    endif()
    run_shell(diagnostic "${command}" "${OUT}/nothing")
    if(diagnostic MATCHES " $")
        set(matched OFF)
        string(FIND "${diagnostic_err}" "${diagnostic}" at)
        string(LENGTH "${diagnostic}" length)
        string(LENGTH "${diagnostic_err}" got)
        math(EXPR least "${length} + 1")
        if(at EQUAL 0 AND got GREATER least AND diagnostic_err MATCHES "^[^\n]*\n$")
            set(matched ON)
        endif()
    else()
        set(matched OFF)
        if(diagnostic_err STREQUAL "${diagnostic}\n")
            set(matched ON)
        endif()
    endif()
    if(NOT matched OR NOT diagnostic_status EQUAL 1)
        failed("earnings.1 DIAGNOSTICS: `${command}` writes the line the manual lists, status 1"
            "${diagnostic}\n status 1" "${diagnostic_err} status ${diagnostic_status}")
    endif()
endwhile()
foreach(diagnostic IN LISTS diagnostics)
    if(NOT diagnostic IN_LIST provoked)
        failed("earnings.1 DIAGNOSTICS lists a line that nothing here provokes" "${diagnostic}" "")
    endif()
endforeach()

# The README quotes diagnostics in its text; each is one the manual lists.
string(REGEX MATCHALL "`earnings: [a-z ]+: [a-z ]+`" quoted "${readme}")
foreach(quote IN LISTS quoted)
    string(REPLACE "`" "" quote "${quote}")
    if(NOT quote IN_LIST diagnostics)
        failed("README.md quotes a diagnostic that earnings.1 DIAGNOSTICS does not list" "${quote}"
            "")
    endif()
endforeach()

# A document whose examples are no longer found has not been tried.
foreach(where IN ITEMS "README.md" "earnings.1 EXAMPLES")
    if(NOT where IN_LIST sessions)
        failed("${where}: no example found to run" "a \"$ \" line and what it shows" "")
    endif()
endforeach()

if(failures GREATER 0)
    message(FATAL_ERROR "docs: ${failures} failed")
endif()
