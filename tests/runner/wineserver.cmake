# SPDX-License-Identifier: MIT
# Starts wine for the tests' wine prefix, to stay up until stopped (STEP start), or stops it (STEP
# stop), with the SERVER, the WINE loader and the WINE_ENVIRONMENT of the settings. Started, the
# server stays up through the run, and wineboot starts the services that the first program of a
# prefix would start otherwise: those outlive that program and would hold its output open, and
# ctest waiting on it. Here their output goes to a file.
include("${SETTINGS}")
set(env "${CMAKE_COMMAND}" -E env ${WINE_ENVIRONMENT})
if(STEP STREQUAL "start")
    # A server left up by a run that was stopped before its end would refuse to let a second one
    # start; and the server needs its prefix to be there, though wineboot fills it.
    execute_process(COMMAND ${env} "${SERVER}" -k INPUT_FILE /dev/null OUTPUT_QUIET ERROR_QUIET)
    execute_process(COMMAND ${env} "${SERVER}" -w INPUT_FILE /dev/null OUTPUT_QUIET ERROR_QUIET)
    set(prefix ${WINE_ENVIRONMENT})
    list(FILTER prefix INCLUDE REGEX "^WINEPREFIX=")
    list(TRANSFORM prefix REPLACE "^WINEPREFIX=" "")
    if(prefix)
        file(MAKE_DIRECTORY ${prefix})
    endif()
    execute_process(COMMAND ${env} "${SERVER}" -p
        INPUT_FILE /dev/null OUTPUT_FILE wine.log ERROR_FILE wine.log COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${env} ${WINE} wineboot
        INPUT_FILE /dev/null OUTPUT_FILE wine.log ERROR_FILE wine.log COMMAND_ERROR_IS_FATAL ANY)
else()
    # Stopping a server that has already gone is no failure.
    execute_process(COMMAND ${env} "${SERVER}" -k
        INPUT_FILE /dev/null OUTPUT_FILE wine.log ERROR_FILE wine.log)
endif()
