# SPDX-License-Identifier: MIT
# WebAssembly for WASI (preview 1), with Debian's Clang and its packages wasi-libc,
# libc++-14-dev-wasm32, libc++abi-14-dev-wasm32, libclang-rt-14-dev-wasm32 and lld: Clang finds
# their headers and libraries under /usr/include/wasm32-wasi and /usr/lib/wasm32-wasi by itself.
# Every program is linked whole, as static programs are, into earnings.wasm, which a WASI runtime
# runs: the tests run it natively, under Node (tests/runner/wasi.mjs, scripts/steps/wasi).
# Debian's libc++ for wasm32 is built without exceptions.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_FLAGS_INIT -fno-exceptions)
set(CMAKE_EXECUTABLE_SUFFIX_CXX .wasm)

set(CMAKE_FIND_ROOT_PATH /usr/lib/wasm32-wasi /usr/include/wasm32-wasi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
