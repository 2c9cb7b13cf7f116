# SPDX-License-Identifier: MIT
# Read by cpack before it makes any package. For the source package (`package_source`, or
# `cpack --config CPackSourceConfig.cmake`), it puts the files of the last commit, as
# `git archive HEAD` gives them, in place of the source tree, so that the package holds what
# `git ls-files` lists and nothing else, whatever the build trees beside it are called.
if(NOT CPACK_PACKAGE_FILE_NAME STREQUAL CPACK_SOURCE_PACKAGE_FILE_NAME)
    return()
endif()

set(tree "${CPACK_EARNINGS_BINARY_DIR}/source-package")
file(REMOVE_RECURSE "${tree}")
file(MAKE_DIRECTORY "${tree}")
find_program(EARNINGS_GIT git)
if(NOT EARNINGS_GIT)
    message(FATAL_ERROR "git is needed to make the source package from the last commit")
endif()
execute_process(COMMAND "${EARNINGS_GIT}" -C "${CPACK_EARNINGS_SOURCE_DIR}" archive
        --format=tar --output "${tree}.tar" HEAD
    ERROR_VARIABLE error RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "git archive cannot give the last commit of "
        "${CPACK_EARNINGS_SOURCE_DIR}, which the source package is made from:\n${error}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${tree}.tar" WORKING_DIRECTORY "${tree}"
    COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE "${tree}.tar")
set(CPACK_INSTALLED_DIRECTORIES "${tree};/")
set(CPACK_IGNORE_FILES "")
