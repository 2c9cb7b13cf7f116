# SPDX-License-Identifier: MIT
set(EARNINGS_TRIPLE arm-linux-gnueabi)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
