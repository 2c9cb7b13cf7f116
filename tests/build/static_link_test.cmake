# SPDX-License-Identifier: MIT
# Checks that the program is linked as configure said: statically, so with no program interpreter
# to load it, and, where PIE is true, position-independent, as a -pie in the link flags asks.
include("${SETTINGS}")
execute_process(COMMAND "${READELF}" --file-header --program-headers --wide "${PROGRAM}"
    OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
if(headers MATCHES "\n *INTERP ")
    message(FATAL_ERROR "${PROGRAM} is not linked statically: it names a program interpreter")
endif()
string(REGEX MATCH "\n *Type: +([A-Z]+)" _ "${headers}")
if(PIE AND NOT CMAKE_MATCH_1 STREQUAL "DYN")
    message(FATAL_ERROR "${PROGRAM} is of type ${CMAKE_MATCH_1}, not a static PIE")
elseif(NOT PIE AND NOT CMAKE_MATCH_1 STREQUAL "EXEC")
    message(FATAL_ERROR "${PROGRAM} is of type ${CMAKE_MATCH_1}, not a static program")
endif()
