# SPDX-License-Identifier: MIT
set(EARNINGS_TRIPLE arm-linux-gnueabihf)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
