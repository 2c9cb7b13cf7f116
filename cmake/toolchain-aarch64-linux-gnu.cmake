# SPDX-License-Identifier: MIT
# 64-bit Arm Linux, with Debian's GCC cross compiler (g++-aarch64-linux-gnu); the tests run under
# qemu-user. Configure with
#   cmake -S . -B out/aarch64 --toolchain cmake/toolchain-aarch64-linux-gnu.cmake \
#       -DEARNINGS_GTEST_SOURCE_DIR=/usr/src/googletest
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# -L names the root where a dynamically linked program finds its loader and libraries.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu)
