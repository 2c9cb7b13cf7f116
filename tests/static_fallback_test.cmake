# SPDX-License-Identifier: MIT
# Configures and builds the program in BUILD_DIR, emptied first, asking for a static link where one
# of the libraries it links has no static archive, as where the static C or C++ library is not
# installed. The build must say it links dynamically, and give a program that runs. A cross build
# keeps its TOOLCHAIN file, and runs the program through its EMULATOR, its words joined by "|".
file(REMOVE_RECURSE "${BUILD_DIR}")
string(REPLACE "|" ";" emulator "${EMULATOR}")
set(toolchain)
if(TOOLCHAIN)
    set(toolchain -D "CMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${BUILD_DIR}" -G "${GENERATOR}"
    ${toolchain} -D "CMAKE_CXX_COMPILER=${CXX}" -D BUILD_TESTING=OFF -D EARNINGS_STATIC=ON
    -D "CMAKE_EXE_LINKER_FLAGS=-l${SHARED_ONLY_LIBRARY}"
    OUTPUT_VARIABLE out ERROR_VARIABLE out COMMAND_ERROR_IS_FATAL ANY)
if(NOT out MATCHES "earnings: static linking is not available here; linking dynamically")
    message(FATAL_ERROR "configure did not say it links dynamically:\n${out}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}"
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

set(program "${BUILD_DIR}/earnings")
# readelf reads the program of any target; file(GET_RUNTIME_DEPENDENCIES) only the host's.
if(READELF)
    execute_process(COMMAND "${READELF}" --dynamic "${program}" OUTPUT_VARIABLE dynamic
        COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "\\(NEEDED\\)" libraries "${dynamic}")
else()
    file(GET_RUNTIME_DEPENDENCIES EXECUTABLES "${program}" RESOLVED_DEPENDENCIES_VAR libraries)
endif()
if(NOT libraries)
    message(FATAL_ERROR "${program} names no shared library: it was not linked dynamically")
endif()
execute_process(COMMAND ${emulator} "${program}" INPUT_FILE "${CMAKE_CURRENT_LIST_DIR}/answers.txt"
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
# An emulator given no root for the target's libraries, as qemu-user's -L, cannot load a dynamically
# linked program; the test is skipped then, and says so.
if(emulator AND NOT status EQUAL 0 AND err MATCHES "Could not open '[^']*/ld-[^']*'")
    message("static_fallback skipped: the emulator finds no dynamic loader for the target "
        "(${CMAKE_MATCH_0}); give it the target's root, as qemu-user's -L")
    return()
endif()
include("${CMAKE_CURRENT_LIST_DIR}/expected_output.cmake")
if(NOT status EQUAL 0 OR NOT out STREQUAL expected_output)
    message(FATAL_ERROR "the dynamically linked program wrote \"${out}\" and exited ${status}, "
        "not \"${expected_output}\" and 0")
endif()
