# SPDX-License-Identifier: MIT
# Configures and builds the program afresh, with the build's own compiler and flags, and Release
# flags that ask for x87 arithmetic, which rounds a product twice: the build must fall back to
# SSE2 in Release, and give a program that writes what the tests expect. Where the build's
# generator is Ninja, Ninja Multi-Config, whose configurations each have their flags.
include("${SETTINGS}")
set(dir "${BUILD_DIR}/tests/x87")
file(REMOVE_RECURSE "${dir}")
set(generator "${GENERATOR}")
if(generator STREQUAL "Ninja")
    set(generator "Ninja Multi-Config")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${dir}" -G "${generator}"
    -D "CMAKE_CXX_COMPILER=${CXX}" -D "CMAKE_CXX_FLAGS=${CXX_FLAGS}" -D CMAKE_BUILD_TYPE=Release
    "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -mfpmath=387" -D BUILD_TESTING=OFF
    OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
string(REGEX REPLACE "\n +" " " said "${out}") # long messages come wrapped
if(NOT status EQUAL 0)
    message(FATAL_ERROR "configure failed:\n${out}")
elseif(NOT said MATCHES "earnings: double arithmetic here has excess precision[^\n]*; using SSE2")
    message(FATAL_ERROR "configure did not say it falls back to SSE2:\n${out}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${dir}" --config Release
    OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the build failed:\n${out}")
endif()
set(program "${dir}/earnings")
if(NOT EXISTS "${program}") # a multi-configuration generator's
    set(program "${dir}/Release/earnings")
endif()
execute_process(COMMAND "${program}" INPUT_FILE "${ANSWERS}"
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
file(READ "${EXPECTED}" expected)
if(NOT status EQUAL 0 OR NOT out STREQUAL expected)
    message(FATAL_ERROR "the program built with -mfpmath=387 wrote \"${out}\" and \"${err}\", "
        "and exited ${status}, not \"${expected}\" and 0")
endif()
