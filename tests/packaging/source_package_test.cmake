# SPDX-License-Identifier: MIT
# Makes the source package, and checks that it holds the last commit under one top directory,
# with the commit's time and hash written into cmake/packaging/commit.txt, which date and name its
# packages as the checkout's.
include("${SETTINGS}")
include("${CMAKE_CURRENT_LIST_DIR}/../common.cmake")
include("${SOURCE_DIR}/cmake/packaging/changelog.cmake")
earnings_package_version("${SOURCE_DIR}" "${VERSION}" version)
set(top "earnings-${version}")
file(REMOVE "${BUILD_DIR}/${top}.tar.gz")
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target package_source
    OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "package_source failed:\n${out}")
endif()
execute_process(COMMAND "${GIT}" -c "safe.directory=${SOURCE_DIR}" -C "${SOURCE_DIR}"
    ls-tree -r --name-only HEAD OUTPUT_VARIABLE expected COMMAND_ERROR_IS_FATAL ANY)
string(STRIP "${expected}" expected)
string(REPLACE "\n" ";${top}/" expected "${top}/${expected}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar tzf "${BUILD_DIR}/${top}.tar.gz"
    OUTPUT_VARIABLE files COMMAND_ERROR_IS_FATAL ANY)
string(REGEX REPLACE "[^\n]*/\n" "" files "${files}") # directories
string(STRIP "${files}" files)
string(REPLACE "\n" ";" files "${files}")
earnings_expect_listing("${top}.tar.gz, not the last commit's files," "${files}" "${expected}")

set(commit_file "${top}/cmake/packaging/commit.txt")
file(REMOVE_RECURSE "${BUILD_DIR}/tests/source-package-test")
file(MAKE_DIRECTORY "${BUILD_DIR}/tests/source-package-test")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xzf "${BUILD_DIR}/${top}.tar.gz" "${commit_file}"
    WORKING_DIRECTORY "${BUILD_DIR}/tests/source-package-test" COMMAND_ERROR_IS_FATAL ANY)
file(READ "${BUILD_DIR}/tests/source-package-test/${commit_file}" written)
execute_process(COMMAND "${GIT}" -c "safe.directory=${SOURCE_DIR}" -C "${SOURCE_DIR}"
    log -1 --format=%ct.%H HEAD OUTPUT_VARIABLE commit COMMAND_ERROR_IS_FATAL ANY)
if(NOT written STREQUAL commit)
    message(FATAL_ERROR "${top}.tar.gz's commit.txt says \"${written}\", not \"${commit}\"")
endif()
