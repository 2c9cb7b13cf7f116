# SPDX-License-Identifier: MIT
# The sources keep their layout: the C++ of src/ and tests/ that of .clang-format, as clang-format
# 14 lays it out, and every shell script shellcheck's rules. The scripts are those of the folders
# that hold them, found as the test runs, so that a script added there is checked too: each file
# named *.sh, and each without an extension whose #! line names sh, dash or bash.
#
#     cmake -D ROOT=DIR -D CLANG_FORMAT=PATH -D SHELLCHECK=PATH -P layout_test.cmake
#
# With -D FAULTY=DIR it checks, in DIR, a copy of scripts/check in scripts/steps/ without its
# extension's help, with "$@" unquoted, which the check must refuse.
if(FAULTY)
    file(REMOVE_RECURSE "${FAULTY}")
    file(READ "${ROOT}/scripts/check" text)
    string(REPLACE "\"$@\"" "$@" unquoted "${text}")
    if(unquoted STREQUAL text)
        message(FATAL_ERROR "${ROOT}/scripts/check has no \"$@\" to unquote")
    endif()
    file(WRITE "${FAULTY}/scripts/steps/faulty" "${unquoted}")
    file(COPY "${ROOT}/.clang-format" "${ROOT}/src" DESTINATION "${FAULTY}")
    set(ROOT "${FAULTY}")
endif()

file(GLOB sources "${ROOT}/src/*.cpp" "${ROOT}/tests/*.[ch]pp" "${ROOT}/tests/*/*.[ch]pp")
file(GLOB candidates LIST_DIRECTORIES false RELATIVE "${ROOT}" "${ROOT}/.ci/*" "${ROOT}/bench/*"
    "${ROOT}/scripts/*" "${ROOT}/scripts/*/*" "${ROOT}/tests/*/*.sh")
set(scripts "")
foreach(file IN LISTS candidates)
    get_filename_component(name "${file}" NAME)
    file(READ "${ROOT}/${file}" head LIMIT 64)
    if(name MATCHES "\\.sh$" OR (NOT name MATCHES "\\."
            AND head MATCHES "^#![ ]*(/usr/bin/env[ ]+|/usr/bin/|/bin/)(sh|dash|bash)[ \n]"))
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
