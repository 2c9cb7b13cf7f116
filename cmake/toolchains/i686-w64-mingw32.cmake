# SPDX-License-Identifier: MIT
set(EARNINGS_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/cross-windows.cmake)
