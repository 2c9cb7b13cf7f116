# SPDX-License-Identifier: MIT
# Windows, with Debian's MinGW-w64 for EARNINGS_TRIPLE, which the toolchain file that includes
# this one sets: g++-mingw-w64-<processor>-posix installs it, with the posix thread model, whose
# C++ library GoogleTest's threads need. The programs built run under wine.
set(CMAKE_SYSTEM_NAME Windows)
if(EARNINGS_TRIPLE MATCHES "^x86_64")
    set(CMAKE_SYSTEM_PROCESSOR AMD64)
else()
    set(CMAKE_SYSTEM_PROCESSOR x86)
endif()
set(CMAKE_C_COMPILER ${EARNINGS_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${EARNINGS_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${EARNINGS_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${EARNINGS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debian 12 installs the 64-bit loader as /usr/lib/wine/wine64, and `wine` as a script that runs
# the 32-bit one, from the package wine32; elsewhere wine64 is on the PATH, or a `wine` that runs
# both. Each run gets a wine prefix of the build tree's own, made on the first run, with wine's own
# messages off and without the .NET and HTML engines, whose installers would ask on the screen for
# a download.
#
# On Linux, wine runs without address space randomization (setarch -R). Laid out at random, a
# new process sometimes already holds something where wine maps the data that every Windows
# process shares, and it dies before the program starts: "wine: failed to map the shared user
# data", status 1, or from another program's CreateProcess, Windows error 1359.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL AMD64)
    find_program(EARNINGS_WINE NAMES wine64 wine PATHS /usr/lib/wine)
    find_program(EARNINGS_WINESERVER NAMES wineserver64 wineserver PATHS /usr/lib/wine)
else()
    find_program(EARNINGS_WINE NAMES wine)
    find_program(EARNINGS_WINESERVER NAMES wineserver wineserver32 PATHS /usr/lib/wine)
endif()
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
