# SPDX-License-Identifier: MIT
# Starts wine for the tests' wine prefix, to stay up until stopped (STEP start), or stops it (STEP
# stop). SERVER is the wineserver program, WINE the loader, ENVIRONMENT the wine variables joined
# by "|". Started, the server stays up through the run, and wineboot starts the services that the
# first program of a prefix would start otherwise: those outlive that program and would hold its
# output open, and ctest waiting on it. Here their output goes to a file.
string(REPLACE "|" ";" environment "${ENVIRONMENT}")
set(env "${CMAKE_COMMAND}" -E env ${environment})
if(STEP STREQUAL "start")
    execute_process(COMMAND ${env} "${SERVER}" -p
        INPUT_FILE /dev/null OUTPUT_FILE wine.log ERROR_FILE wine.log COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${env} "${WINE}" wineboot
        INPUT_FILE /dev/null OUTPUT_FILE wine.log ERROR_FILE wine.log COMMAND_ERROR_IS_FATAL ANY)
else()
    # Stopping a server that has already gone is no failure.
    execute_process(COMMAND ${env} "${SERVER}" -k
        INPUT_FILE /dev/null OUTPUT_FILE wine.log ERROR_FILE wine.log)
endif()
