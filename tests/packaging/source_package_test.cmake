# SPDX-License-Identifier: MIT
# Makes the source package, and checks that it holds the last commit under one top directory.
include("${SETTINGS}")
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
string(REGEX REPLACE "([^\n]+)\n" "${top}/\\1;" expected "${expected}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar tzf "${BUILD_DIR}/${top}.tar.gz"
    OUTPUT_VARIABLE files COMMAND_ERROR_IS_FATAL ANY)
string(REGEX REPLACE "[^\n]*/\n" "" files "${files}") # directories
string(REGEX REPLACE "([^\n]+)\n" "\\1;" files "${files}")
list(SORT expected)
list(SORT files)
if(NOT files STREQUAL expected)
    message(FATAL_ERROR "${top}.tar.gz holds\n  ${files}\nnot the last commit's\n  ${expected}")
endif()
