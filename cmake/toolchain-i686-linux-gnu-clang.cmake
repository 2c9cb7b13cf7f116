# SPDX-License-Identifier: MIT
# 32-bit x86 Linux, with Clang and the C and C++ libraries of Debian's GCC cross compiler
# (g++-i686-linux-gnu); the tests run under qemu-user. The program is built with SSE2
# arithmetic, so it needs a processor with SSE2. Configure with
#   cmake -S . -B out/i686-clang --toolchain cmake/toolchain-i686-linux-gnu-clang.cmake \
#       -DEARNINGS_GTEST_SOURCE_DIR=/usr/src/googletest
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET i686-linux-gnu)
# -L names the root where a dynamically linked program finds its loader and libraries.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386 -L /usr/i686-linux-gnu)
