# SPDX-License-Identifier: MIT
# Clang, with the C and C++ libraries of Debian's GCC cross compiler for 32-bit x86.
set(EARNINGS_TRIPLE i686-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
set(CMAKE_C_COMPILER clang)
set(CMAKE_C_COMPILER_TARGET ${EARNINGS_TRIPLE})
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET ${EARNINGS_TRIPLE})
