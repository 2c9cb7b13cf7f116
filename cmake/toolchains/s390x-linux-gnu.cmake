# SPDX-License-Identifier: MIT
set(EARNINGS_TRIPLE s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
