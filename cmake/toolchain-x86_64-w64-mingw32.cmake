# SPDX-License-Identifier: MIT
# Cross-builds for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix), and runs
# the programs it builds, the tests among them, under wine (wine64 or wine):
#   cmake -B out/mingw --toolchain cmake/toolchain-x86_64-w64-mingw32.cmake
# or the mingw preset.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

# The posix thread model, whose C++ library GoogleTest's threads need.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix) # GoogleTest builds with C enabled
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debian 12 installs the 64-bit loader as /usr/lib/wine/wine64, and `wine` as a script that asks
# for the 32-bit one too; elsewhere wine64 is on the PATH, or a `wine` that runs both. Each run
# gets a wine prefix of the build tree's own, made on the first run, with wine's own messages off
# and without the .NET and HTML engines, whose installers would ask on the screen for a download.
#
# On Linux, wine runs without address space randomization (setarch -R). Laid out at random, a
# new process sometimes already holds something where wine maps the data that every Windows
# process shares, and it dies before the program starts: "wine: failed to map the shared user
# data", status 1, or from another program's CreateProcess, Windows error 1359. Here that was 5
# starts in 36000, and none in 24000 without randomization.
find_program(EARNINGS_WINE NAMES wine64 wine PATHS /usr/lib/wine)
find_program(EARNINGS_WINESERVER NAMES wineserver64 wineserver PATHS /usr/lib/wine)
find_program(EARNINGS_SETARCH setarch)
if(EARNINGS_WINE)
    set(EARNINGS_WINE_ENVIRONMENT
        WINEDEBUG=-all WINEPREFIX=${CMAKE_BINARY_DIR}/wine WINEDLLOVERRIDES=mscoree,mshtml=)
    set(EARNINGS_WINE_LOADER ${EARNINGS_WINE})
    if(EARNINGS_SETARCH AND CMAKE_HOST_SYSTEM_NAME STREQUAL "Linux")
        set(EARNINGS_WINE_LOADER
            ${EARNINGS_SETARCH} ${CMAKE_HOST_SYSTEM_PROCESSOR} -R ${EARNINGS_WINE})
    endif()
    set(CMAKE_CROSSCOMPILING_EMULATOR
        ${CMAKE_COMMAND} -E env ${EARNINGS_WINE_ENVIRONMENT} ${EARNINGS_WINE_LOADER})
endif()
