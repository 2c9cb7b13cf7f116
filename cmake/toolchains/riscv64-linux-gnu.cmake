# SPDX-License-Identifier: MIT
set(EARNINGS_TRIPLE riscv64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
