# SPDX-License-Identifier: MIT
# Start-up costs about what the floor's does: callgrind counts the instructions of one whole run of
# the program on ANSWERS, in an empty environment, and of one of FLOOR, bench/floor.c built here
# with the same compiler and flags and linked statically, which holds the same dialogue in C with
# raw system calls; the program's count may be at most LIMIT times the floor's (1.10 unless -D
# LIMIT says otherwise). A count, unlike a time, does not move with the machine's load. Skipped
# where valgrind is missing, and where the count would not be the program's start-up as shipped:
# under an emulator or the sanitizers, and linked dynamically, when the dynamic loader's work is
# most of a run.
include("${SETTINGS}")
if(NOT DEFINED LIMIT)
    set(LIMIT 1.10)
endif()
set(skip "")
if(EMULATOR)
    set(skip "the program runs under an emulator, which valgrind cannot follow")
elseif(SANITIZE)
    set(skip "the program is built with the sanitizers")
elseif(NOT STATIC)
    set(skip "the program is linked dynamically")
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
