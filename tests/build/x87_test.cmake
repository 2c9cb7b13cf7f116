# SPDX-License-Identifier: MIT
# Configures and builds the program afresh, with the build's own compiler and flags, and Release
# flags that ask for x87 arithmetic, which rounds a product twice: the build must fall back to
# SSE2 in Release, and give a program that writes what the tests expect. Where the build's
# generator is Ninja, Ninja Multi-Config, whose configurations each have their flags.
include("${SETTINGS}")
include("${CMAKE_CURRENT_LIST_DIR}/../common.cmake")
set(dir "${BUILD_DIR}/tests/x87")
set(generator "${GENERATOR}")
if(generator STREQUAL "Ninja")
    set(generator "Ninja Multi-Config")
endif()
set(said "earnings: double arithmetic here has excess precision[^\n]*; using SSE2")
earnings_configure("${dir}" "${said}" "falls back to SSE2" -G "${generator}"
    -D "CMAKE_CXX_COMPILER=${CXX}" -D "CMAKE_CXX_FLAGS=${CXX_FLAGS}" -D CMAKE_BUILD_TYPE=Release
    "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -mfpmath=387" -D BUILD_TESTING=OFF)
earnings_build("${dir}" Release program)
earnings_expect_answers("${program}" "the program built with -mfpmath=387")
