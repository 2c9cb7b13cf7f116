# SPDX-License-Identifier: MIT
# Floating-point flags that give up exact values are refused, or do no harm: each that the compiler
# announces with a macro stops the compile, naming itself; and the program built with the others,
# as compile flags or as link flags only, still keeps subnormal answers and products, which the
# crtfastmath.o those link in would flush to zero before main, and still tells answers and
# products out of range, with Clang's -fno-honor-infinities too. The program is compiled as the
# build compiles it, for CXX_TARGET where a compiler is told its target, with OPTIONS and
# LINK_OPTIONS, its target's, optimised, and run as the tests run it.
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
if(CXX_TARGET)
    list(PREPEND flags "--target=${CXX_TARGET}")
endif()
separate_arguments(link_flags UNIX_COMMAND "${LINKER_FLAGS}")
list(TRANSFORM LINK_OPTIONS REPLACE "^LINKER:" "-Wl,")
set(compile "${CXX}" ${flags} ${OPTIONS} -std=c++17 -O2)

set(refused -ffast-math "-ffast-math" -Ofast "-Ofast" -ffinite-math-only "-ffinite-math-only")
if(CXX_ID MATCHES "Clang")
    list(APPEND refused -ffp-model=fast "-ffp-model=fast")
endif()
while(refused)
    list(POP_FRONT refused flag named)
    execute_process(COMMAND ${compile} ${flag} -E -o "${dir}/out.ii" "${source}"
        OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
    string(FIND "${out}" "${named}" at)
    if(status EQUAL 0 OR at EQUAL -1 OR NOT out MATCHES "#error")
        message(FATAL_ERROR "${flag} was not refused with an #error naming ${named}:\n${out}")
    endif()
endwhile()

# Each a program's name, its compile flags and its link flags, which get the compile flags too,
# as CMake links.
set(builds
    "unsafe:-funsafe-math-optimizations:"
    "fast-finite:-ffast-math -fno-finite-math-only:"
    "ofast-finite:-Ofast -fno-finite-math-only:"
    "link-fast::-ffast-math"
    "link-ofast::-Ofast"
    "link-unsafe::-funsafe-math-optimizations")
if(CXX_ID MATCHES "Clang")
    list(APPEND builds
        "fast-honoring:-ffast-math -fhonor-infinities -fhonor-nans:"
        "no-infinities:-fno-honor-infinities:")
endif()
# Each answers, and what the program writes on them: the end of its standard output, or, after a
# !, the diagnostic it ends with.
set(cases
    "1e-310 1=You earned $1e-310"
    "2.2250738585072014e-308 0.5=You earned $1.11254e-308"
    "1e308 10=!amount earned"
    "1e999 1=!hours worked"
    "1 -1e999=!pay per hour")
set(plain_object "")
foreach(build IN LISTS builds)
    string(REGEX MATCH "^([^:]*):([^:]*):(.*)$" _ "${build}")
    set(name "${CMAKE_MATCH_1}")
    set(compile_flags "${CMAKE_MATCH_2}")
    set(only_link_flags "${CMAKE_MATCH_3}")
    if(compile_flags)
        set(built_with "${compile_flags}")
    else()
        set(built_with "link flags ${only_link_flags}")
    endif()
    separate_arguments(compile_flags UNIX_COMMAND "${compile_flags}")
    separate_arguments(only_link_flags UNIX_COMMAND "${only_link_flags}")
    set(object "${dir}/${name}.o")
    if(NOT compile_flags AND plain_object)
        set(object "${plain_object}")
    else()
        execute_process(COMMAND ${compile} ${compile_flags} -c -o "${object}" "${source}"
            OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "the program does not compile with ${built_with}:\n${out}")
        endif()
        if(NOT compile_flags)
            set(plain_object "${object}")
        endif()
    endif()
    set(program "${dir}/${name}")
    execute_process(COMMAND "${CXX}" ${flags} ${compile_flags} ${only_link_flags} ${link_flags}
            ${LINK_OPTIONS} -o "${program}" "${object}"
        OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "the program does not link with ${built_with}:\n${out}")
    endif()
    if(WINDOWS)
        string(APPEND program ".exe")
    endif()
    foreach(case IN LISTS cases)
        string(REGEX MATCH "^([^=]*)=(!?)(.*)$" _ "${case}")
        set(answers "${CMAKE_MATCH_1}")
        set(failure "${CMAKE_MATCH_2}")
        set(expected "${CMAKE_MATCH_3}")
        file(WRITE "${dir}/answers" "${answers}\n")
        execute_process(COMMAND ${EMULATOR} "${program}" INPUT_FILE "${dir}/answers"
            OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
        string(REGEX REPLACE "\r?\n$" "" out "${out}")
        string(REGEX REPLACE "\r?\n$" "" err "${err}")
        if(failure)
            set(expected "earnings: ${expected}: out of range")
            set(right FALSE)
            if(status EQUAL 1 AND err STREQUAL expected)
                set(right TRUE)
            endif()
            set(wanted "\"${expected}\" on standard error and status 1")
        else()
            string(LENGTH "${expected}" length)
            string(LENGTH "${out}" all)
            math(EXPR from "${all} - ${length}")
            set(right FALSE)
            if(from GREATER_EQUAL 0)
                string(SUBSTRING "${out}" ${from} -1 end)
                if(status EQUAL 0 AND err STREQUAL "" AND end STREQUAL expected)
                    set(right TRUE)
                endif()
            endif()
            set(wanted "\"${expected}\" and status 0")
        endif()
        if(NOT right)
            message(FATAL_ERROR "built with ${built_with}, the program answers ${answers} with "
                "\"${out}\", \"${err}\" on standard error and status ${status}, not ${wanted}")
        endif()
    endforeach()
endforeach()
