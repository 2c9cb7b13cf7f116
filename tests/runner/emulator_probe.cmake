# SPDX-License-Identifier: MIT
# GoogleTest lists the tests by running the test runner under the emulator, and waits minutes for
# it, then fails naming neither; the same listing is given a short wait here first, so that an
# emulator that never answers (Debian 12's qemu-sh4 hangs even on a static "hello") fails the run
# within a minute, naming itself. CTest includes this at its start, before GoogleTest's listing,
# with PROBE_EMULATOR the command before the program, PROBE_RUNNER the test runner, PROBE_WAIT the
# seconds to wait, and PROBE_STAMP a file that, newer than the runner, says that this build of it
# answered already. The refusal is shown with -P.
if(NOT EXISTS "${PROBE_RUNNER}")
    return() # not built: GoogleTest's listing says so
elseif(PROBE_STAMP AND EXISTS "${PROBE_STAMP}"
        AND NOT "${PROBE_RUNNER}" IS_NEWER_THAN "${PROBE_STAMP}")
    return()
endif()
execute_process(COMMAND ${PROBE_EMULATOR} "${PROBE_RUNNER}" --gtest_list_tests
    TIMEOUT ${PROBE_WAIT} RESULT_VARIABLE probe_status OUTPUT_QUIET ERROR_VARIABLE probe_error)
if(NOT probe_status EQUAL 0)
    string(REPLACE ";" " " probe_emulator "${PROBE_EMULATOR}")
    message(FATAL_ERROR "earnings: the emulator, ${probe_emulator} "
        "(CMAKE_CROSSCOMPILING_EMULATOR), did not run the test runner "
        "(${PROBE_RUNNER} --gtest_list_tests) within ${PROBE_WAIT} s: "
        "${probe_status}. No test can be listed or run under it; try it on a static program of "
        "the target's.\n${probe_error}")
endif()
if(PROBE_STAMP)
    file(TOUCH "${PROBE_STAMP}")
endif()
