# SPDX-License-Identifier: MIT
# What the tests written in CMake ask of a program they install, package or build, after the
# settings: each comparison written once, so that every test holds a program to all of it.

# earnings_expect_answers(<program> <what>): fails, calling the program <what>, unless <program>,
# run through EMULATOR on ANSWERS, writes exactly EXPECTED on standard output, nothing on standard
# error, and exits 0. A Windows program's lines end in CR LF, but under wine, writing to a pipe of
# the host's, in LF as EXPECTED's do.
function(earnings_expect_answers program what)
    execute_process(COMMAND ${EMULATOR} "${program}" INPUT_FILE "${ANSWERS}"
        OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status TIMEOUT 60)
    file(READ "${EXPECTED}" expected)
    string(REPLACE "\n" "\r\n" windows "${expected}")
    if(NOT status STREQUAL "0" OR NOT err STREQUAL ""
       OR NOT (out STREQUAL expected OR (WINDOWS AND out STREQUAL windows)))
        message(FATAL_ERROR "${what}, ${program}, exited \"${status}\" on ${ANSWERS}, writing\n"
            "${out}\nand on standard error\n${err}\nnot 0 and exactly what ${EXPECTED} holds, "
            "and nothing on standard error")
    endif()
endfunction()

# earnings_expect_stripped(<program> [<section>...]): fails unless <program> has lost its symbol
# table, and has none of the sections named. It takes readelf, which reads no Windows program.
function(earnings_expect_stripped program)
    if(NOT READELF)
        return()
    endif()
    execute_process(COMMAND "${READELF}" --section-headers --wide "${program}"
        OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
    foreach(section IN ITEMS .symtab ${ARGN})
        string(REPLACE "." "\\." pattern "${section}")
        if(headers MATCHES "[] ]${pattern} ")
            message(FATAL_ERROR "${program} is not stripped: it has a section ${section}")
        endif()
    endforeach()
endfunction()
