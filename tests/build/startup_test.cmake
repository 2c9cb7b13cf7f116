# SPDX-License-Identifier: MIT
# Start-up costs about what the floor's does: callgrind counts the instructions of one whole run of
# the program on ANSWERS, in an empty environment, and of one of FLOOR, bench/floor.c built here
# with the same compiler and flags and linked the same way, which holds the same dialogue in C with
# raw system calls; the program's count may be at most LIMIT times the floor's (1.10 unless -D
# LIMIT says otherwise). A count, unlike a time, does not move with the machine's load. Skipped
# where valgrind is missing, and where the count would not be the program's start-up as shipped:
# under an emulator or the sanitizers, linked dynamically, when the dynamic loader's work is most
# of a run, and built other than for speed, as Debug, MinSizeRel or a None build with -O0 are, for
# which the limit was not measured. The build is for speed where the last -O option of its flags
# (CMAKE_CXX_FLAGS, then its configuration's), which the compiler takes, is -O2, -O3 or -Ofast.
# Skipped too where the flags turn on the C++ library's checks (-D_GLIBCXX_ASSERTIONS, as Fedora's
# do): a static link then takes in its assertion handler, and what that needs, at a cost to every
# start that the limit was not measured with.
# With -D VERDICTS=ON, the script checks that verdict on a table of flags instead, and fails at a
# row it gets wrong.
include("${SETTINGS}")
if(NOT DEFINED LIMIT)
    set(LIMIT 1.10)
endif()

# In `level`, "" where the flags `flags` are for speed, else the -O option that is not, or "no -O
# option".
function(optimisation flags level)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    set(last "no -O option, so -O0")
    foreach(flag IN LISTS flags)
        if(flag MATCHES "^-O")
            set(last "${flag}")
        endif()
    endforeach()
    if(last MATCHES "^-O(2|3|fast)$")
        set(last "")
    endif()
    set(${level} "${last}" PARENT_SCOPE)
endfunction()
# Whether the flags `flags` define _GLIBCXX_ASSERTIONS, themselves or through -Wp, in `on`.
function(library_checks flags on)
    set(${on} OFF PARENT_SCOPE)
    if(flags MATCHES "(^|[ ,])-D_GLIBCXX_ASSERTIONS([ ,=]|$)")
        set(${on} ON PARENT_SCOPE)
    endif()
endfunction()
if(VERDICTS)
    foreach(row IN ITEMS "-O2 -D_GLIBCXX_ASSERTIONS|ON" "-Wp,-D_GLIBCXX_ASSERTIONS -O2|ON"
            "-Wp,-U_FORTIFY_SOURCE,-D_GLIBCXX_ASSERTIONS|ON" "-D_GLIBCXX_ASSERTIONS=1|ON"
            "-O2|OFF" "-D_GLIBCXX_ASSERTIONSX|OFF" "-U_GLIBCXX_ASSERTIONS|OFF")
        string(REGEX MATCH "^([^|]*)[|](.*)$" _ "${row}")
        library_checks("${CMAKE_MATCH_1}" on)
        if(NOT on STREQUAL CMAKE_MATCH_2)
            message(FATAL_ERROR "the flags \"${CMAKE_MATCH_1}\" are taken to have the C++ "
                "library's checks ${on}, not ${CMAKE_MATCH_2}")
        endif()
    endforeach()
    set(none "no -O option, so -O0")
    set(rows
        "-O2|" "-O3 -DNDEBUG|" "-Ofast|" "-g -O2 -ffile-prefix-map=/src=.|" "-Os -O2|"
        "-O3 -fno-omit-frame-pointer|" "|${none}" "-g|${none}" "-fno-omit-frame-pointer|${none}"
        "-O0|-O0" "-g -O0|-O0" "-O2 -O0|-O0" "-O3 -Os|-Os" "-Oz|-Oz" "-Og|-Og" "-O|-O" "-O1|-O1"
        "-O2 -g -O1|-O1")
    foreach(row IN LISTS rows)
        string(REGEX MATCH "^([^|]*)[|](.*)$" _ "${row}")
        set(flags "${CMAKE_MATCH_1}")
        set(expected "${CMAKE_MATCH_2}")
        optimisation("${flags}" level)
        if(NOT level STREQUAL expected)
            message(FATAL_ERROR "the flags \"${flags}\" are taken for \"${level}\", not "
                "\"${expected}\" (\"\" is for speed)")
        endif()
    endforeach()
    message("every row's verdict is right")
    return()
endif()
optimisation("${CXX_FLAGS} ${CONFIG_FLAGS_${CONFIG}}" level)
library_checks("${CXX_FLAGS} ${CONFIG_FLAGS_${CONFIG}}" checks)
set(skip "")
if(EMULATOR)
    set(skip "the program runs under an emulator, which valgrind cannot follow")
elseif(SANITIZE)
    set(skip "the program is built with the sanitizers")
elseif(NOT STATIC)
    set(skip "the program is linked dynamically")
elseif(level)
    set(skip "the build is not optimised for speed (${level}), and the limit is for one that is")
elseif(checks)
    string(CONCAT skip "the C++ library's checks are on (_GLIBCXX_ASSERTIONS), and the limit is "
        "for a build without them")
elseif(NOT VALGRIND)
    set(skip "valgrind is not installed")
endif()
if(skip)
    message("startup skipped: ${skip}")
    return()
endif()
if(NOT LIMIT MATCHES "^([0-9]+)\\.([0-9][0-9])$")
    message(FATAL_ERROR "LIMIT is ${LIMIT}, not a number with two decimals")
endif()
math(EXPR limit "${CMAKE_MATCH_1} * 100 + ${CMAKE_MATCH_2}")

# The instructions of one run of `program` under callgrind, in `count`, once the run has written
# EXPECTED and exited with 0.
file(READ "${EXPECTED}" expected)
function(count_instructions program count)
    execute_process(COMMAND env -i "${VALGRIND}" --tool=callgrind --callgrind-out-file=/dev/null
        "${program}" INPUT_FILE "${ANSWERS}" OUTPUT_VARIABLE out ERROR_VARIABLE report
        RESULT_VARIABLE status TIMEOUT 60)
    if(NOT status EQUAL 0 OR NOT out STREQUAL expected)
        message(FATAL_ERROR "${program} under callgrind exited with \"${status}\" and wrote\n"
            "${out}\nnot\n${expected}\n${report}")
    elseif(NOT report MATCHES "Collected : ([0-9]+)")
        message(FATAL_ERROR "callgrind counted nothing for ${program}:\n${report}")
    endif()
    set(${count} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
count_instructions("${PROGRAM}" program)
count_instructions("${FLOOR}" floor)

math(EXPR hundredths "${program} * 100 / ${floor}")
math(EXPR units "${hundredths} / 100")
math(EXPR hundredths "${hundredths} % 100")
if(hundredths LESS 10)
    set(hundredths "0${hundredths}")
endif()
set(figures "earnings takes ${program} instructions to run on ${ANSWERS}, ${units}.${hundredths} "
    "times the ${floor} of bench/floor.c's")
math(EXPR allowed "${floor} * ${limit}")
math(EXPR asked "${program} * 100")
if(asked GREATER allowed)
    message(FATAL_ERROR ${figures} ", more than the ${LIMIT} times allowed")
endif()
message(${figures} ", within the ${LIMIT} times allowed")
