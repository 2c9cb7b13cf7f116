# SPDX-License-Identifier: MIT
set(EARNINGS_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/cross-windows.cmake)
