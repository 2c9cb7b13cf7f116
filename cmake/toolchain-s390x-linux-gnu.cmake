# SPDX-License-Identifier: MIT
# IBM Z Linux, 64-bit and big-endian, with Debian's GCC cross compiler (g++-s390x-linux-gnu); the
# tests run under qemu-user. Configure with
#   cmake -S . -B out/s390x --toolchain cmake/toolchain-s390x-linux-gnu.cmake \
#       -DEARNINGS_GTEST_SOURCE_DIR=/usr/src/googletest
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)
# -L names the root where a dynamically linked program finds its loader and libraries.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x -L /usr/s390x-linux-gnu)
