# SPDX-License-Identifier: MIT
set(EARNINGS_TRIPLE mips64el-linux-gnuabi64)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
