# SPDX-License-Identifier: MIT
# Linux on another processor, with Debian's GCC cross compiler for EARNINGS_TRIPLE, which the
# toolchain file that includes this one sets: g++-<triple> installs it. The programs built run
# under qemu-user, which finds a dynamically linked program's loader and libraries under -L.
set(CMAKE_SYSTEM_NAME Linux)
string(REGEX MATCH "^[^-]+" CMAKE_SYSTEM_PROCESSOR "${EARNINGS_TRIPLE}")
set(CMAKE_C_COMPILER ${EARNINGS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${EARNINGS_TRIPLE}-g++)

# qemu-user names some processors its own way.
set(qemu ${CMAKE_SYSTEM_PROCESSOR})
if(qemu MATCHES "^i.86$")
    set(qemu i386)
elseif(qemu MATCHES "^powerpc")
    string(REPLACE powerpc ppc qemu ${qemu})
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${qemu} -L /usr/${EARNINGS_TRIPLE})
unset(qemu)

# Libraries and packages, GoogleTest's among them, are the target's; programs are the host's.
set(CMAKE_FIND_ROOT_PATH /usr/${EARNINGS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
