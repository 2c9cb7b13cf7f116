# SPDX-License-Identifier: MIT
# The sources keep their layout: the C++ of src/ and tests/ that of .clang-format, as clang-format
# 14 lays it out, and every shell script shellcheck's rules. The scripts are those of the folders
# that hold them, found as the test runs, so that a script added there is checked too: each file
# named *.sh, and each other whose #! line names sh, dash or bash, such as scripts/steps/cmake-3.22.
#
#     cmake -D ROOT=DIR -D CLANG_FORMAT=PATH -D SHELLCHECK=PATH -P layout_test.cmake
#
# With -D FAULTY=DIR it checks, in DIR, the program's source and two scripts found by their #! line
# alone, a step of scripts/steps/ in sh and one of .ci/ in bash, that pass their arguments on with
# $@ unquoted, which the check must refuse in both.
if(FAULTY)
    file(REMOVE_RECURSE "${FAULTY}")
    file(WRITE "${FAULTY}/scripts/steps/faulty-1.0" "#!/bin/sh\nexec cmake $@\n")
    file(WRITE "${FAULTY}/.ci/faulty" "#!/usr/bin/env bash\nexec cmake $@\n")
    file(COPY "${ROOT}/.clang-format" "${ROOT}/src" DESTINATION "${FAULTY}")
    set(ROOT "${FAULTY}")
endif()

file(GLOB sources "${ROOT}/src/*.cpp" "${ROOT}/tests/*.[ch]pp" "${ROOT}/tests/*/*.[ch]pp")
file(GLOB candidates LIST_DIRECTORIES false RELATIVE "${ROOT}" "${ROOT}/.ci/*" "${ROOT}/bench/*"
    "${ROOT}/scripts/*" "${ROOT}/scripts/*/*" "${ROOT}/tests/*/*.sh")
set(shell_line "^#![ ]*(/usr/bin/env[ ]+|/usr/bin/|/bin/)(sh|dash|bash)[ \n]")
set(scripts "")
foreach(file IN LISTS candidates)
    file(READ "${ROOT}/${file}" head LIMIT 64)
    if(file MATCHES "\\.sh$" OR head MATCHES "${shell_line}")
        list(APPEND scripts "${file}")
    endif()
endforeach()
if(NOT sources OR NOT scripts)
    message(FATAL_ERROR "no C++ sources or no shell scripts under ${ROOT}")
endif()

execute_process(COMMAND "${CLANG_FORMAT}" --dry-run -Werror ${sources} RESULT_VARIABLE format)
execute_process(COMMAND "${SHELLCHECK}" --format=gcc ${scripts}
    WORKING_DIRECTORY "${ROOT}" RESULT_VARIABLE shell)
if(NOT format EQUAL 0)
    message(SEND_ERROR "clang-format lays out the C++ otherwise: clang-format -i mends it")
endif()
if(NOT shell EQUAL 0)
    message(SEND_ERROR "shellcheck finds faults in the shell scripts")
endif()
