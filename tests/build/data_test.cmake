# SPDX-License-Identifier: MIT
# The program's initialised data is small: the reader's block of 64 KiB is zeros until a read
# fills it, so it belongs in .bss, which takes no room in the file, and a .data that held it would
# be as large as the block. Fails where .data is 64 KiB or more.
include("${SETTINGS}")
execute_process(COMMAND "${READELF}" --section-headers --wide "${PROGRAM}"
    OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
# [Nr] Name Type Address Off Size ...: the size is the sixth word.
if(NOT headers MATCHES "\n *\\[ *[0-9]+\\] +\\.data +PROGBITS +[0-9a-f]+ +[0-9a-f]+ +([0-9a-f]+) ")
    message("data skipped: ${PROGRAM} has no .data section")
    return()
endif()
math(EXPR size "0x${CMAKE_MATCH_1}")
if(size GREATER_EQUAL 65536)
    message(FATAL_ERROR "${PROGRAM}'s .data holds ${size} bytes, as much as the reader's block")
endif()
message("${PROGRAM}'s .data holds ${size} bytes")
