# SPDX-License-Identifier: MIT
# Installs the build in BUILD_DIR into PREFIX, emptied first, and checks what lands there.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

foreach(path bin/earnings share/man/man1/earnings.1)
    if(NOT EXISTS "${PREFIX}/${path}")
        message(FATAL_ERROR "cmake --install did not give ${path}")
    endif()
endforeach()

execute_process(COMMAND "${PREFIX}/bin/earnings" INPUT_FILE "${CMAKE_CURRENT_LIST_DIR}/answers.txt"
    OUTPUT_VARIABLE out RESULT_VARIABLE status)
set(expected "How many hours did you work? How much do you get per hour? You earned $500\n")
if(NOT status EQUAL 0 OR NOT out STREQUAL expected)
    message(FATAL_ERROR "the installed program wrote \"${out}\" and exited ${status}")
endif()
