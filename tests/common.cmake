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

# earnings_expect_listing(<what> <files> <expected>): fails, naming <what>, unless the lists
# <files> and <expected> hold the same names, in any order.
function(earnings_expect_listing what files expected)
    list(SORT files)
    list(SORT expected)
    if(NOT files STREQUAL expected)
        message(FATAL_ERROR "${what} holds\n  ${files}\nnot\n  ${expected}")
    endif()
endfunction()

# earnings_build(<dir> <config> <program>): builds the configured tree <dir> in the configuration
# <config>, failing with all the build said, and sets the variable <program> to the path of its
# program: in <dir>, or in <dir>/<config> where a multi-configuration generator put it.
function(earnings_build dir config program)
    execute_process(COMMAND "${CMAKE_COMMAND}" --build "${dir}" --config "${config}"
        OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "the build in ${dir} failed:\n${out}")
    endif()
    set(path "${dir}/earnings")
    if(NOT EXISTS "${path}")
        set(path "${dir}/${config}/earnings")
    endif()
    set(${program} "${path}" PARENT_SCOPE)
endfunction()

# earnings_configure(<dir> <pattern> <what> <argument>...): configures the sources afresh in <dir>
# with the arguments, failing with all configure said unless it passed and said, on one line, what
# the regular expression <pattern> matches: that it <what>.
function(earnings_configure dir pattern what)
    file(REMOVE_RECURSE "${dir}")
    execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${dir}" ${ARGN}
        OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
    string(REGEX REPLACE "\n +" " " said "${out}") # long messages come wrapped
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "configure failed:\n${out}")
    elseif(NOT said MATCHES "${pattern}")
        message(FATAL_ERROR "configure did not say that it ${what}:\n${out}")
    endif()
endfunction()
