# SPDX-License-Identifier: MIT
# Floating-point flags that give up exact values are refused, or do no harm: each that the compiler
# announces with a macro stops the compile, naming itself, and with Clang's -fno-honor-infinities,
# which announces nothing, the program still tells answers and products out of range.
#
# With -D UNNAMED=ON it checks a copy of the program whose #errors on those flags name none, which
# the check must refuse.
include("${SETTINGS}")
set(dir "${BUILD_DIR}/tests/unsafe-math")
if(UNNAMED)
    string(APPEND dir "-unnamed")
endif()
file(REMOVE_RECURSE "${dir}")
file(MAKE_DIRECTORY "${dir}")
set(source "${SOURCE_DIR}/src/earnings.cpp")
if(UNNAMED)
    file(READ "${source}" text)
    string(REGEX REPLACE "\n#error \"built with [^\n]*" "\n#error \"unsafe\"" unnamed "${text}")
    if(unnamed STREQUAL text)
        message(FATAL_ERROR "${source} has no #error \"built with ...\" to change")
    endif()
    set(source "${dir}/earnings.cpp")
    file(WRITE "${source}" "${unnamed}")
endif()
separate_arguments(flags UNIX_COMMAND "${CXX_FLAGS}")

set(refused -ffast-math "-ffast-math" -Ofast "-Ofast" -ffinite-math-only "-ffinite-math-only")
if(CXX_ID MATCHES "Clang")
    list(APPEND refused -ffp-model=fast "-ffp-model=fast")
endif()
while(refused)
    list(POP_FRONT refused flag named)
    execute_process(COMMAND "${CXX}" ${flags} -std=c++17 ${flag} -E -o "${dir}/out.ii" "${source}"
        OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
    string(FIND "${out}" "${named}" at)
    if(status EQUAL 0 OR at EQUAL -1 OR NOT out MATCHES "#error")
        message(FATAL_ERROR "${flag} was not refused with an #error naming ${named}:\n${out}")
    endif()
endwhile()

if(NOT CXX_ID MATCHES "Clang")
    return()
endif()
set(program "${dir}/earnings")
execute_process(COMMAND "${CXX}" ${flags} -std=c++17 -O2 -fno-honor-infinities
        -o "${program}" "${source}"
    OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the program does not build with -fno-honor-infinities:\n${out}")
endif()
foreach(case IN ITEMS "1e308 10=amount earned" "1e999 1=hours worked" "1 -1e999=pay per hour")
    string(REGEX MATCH "^([^=]*)=(.*)$" _ "${case}")
    set(answers "${CMAKE_MATCH_1}")
    set(expected "earnings: ${CMAKE_MATCH_2}: out of range\n")
    file(WRITE "${dir}/answers" "${answers}\n")
    execute_process(COMMAND "${program}" INPUT_FILE "${dir}/answers"
        OUTPUT_QUIET ERROR_VARIABLE err RESULT_VARIABLE status)
    if(NOT status EQUAL 1 OR NOT err STREQUAL expected)
        message(FATAL_ERROR "built with -fno-honor-infinities, the program answers ${answers} "
            "with \"${err}\" and status ${status}, not \"${expected}\" and 1")
    endif()
endforeach()
