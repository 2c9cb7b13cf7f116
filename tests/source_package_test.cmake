# SPDX-License-Identifier: MIT
# Makes the source package of the build in BUILD_DIR into OUT, emptied first, and checks that
# cpack says nothing it should not and that the package holds the files of the last commit in
# SOURCE_DIR, under one top directory, NAME.
file(REMOVE_RECURSE "${OUT}")
execute_process(COMMAND "${CPACK}" --config "${BUILD_DIR}/CPackSourceConfig.cmake" -B "${OUT}"
    OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cpack failed to make the source package:\n${out}")
elseif(out MATCHES "[Ww]arning")
    message(FATAL_ERROR "cpack warned as it made the source package:\n${out}")
endif()

execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" ls-tree -r --name-only HEAD
    OUTPUT_VARIABLE expected COMMAND_ERROR_IS_FATAL ANY)
string(REGEX REPLACE "([^\n]+)\n" "${NAME}/\\1;" expected "${expected}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar tzf "${OUT}/${NAME}.tar.gz"
    OUTPUT_VARIABLE files COMMAND_ERROR_IS_FATAL ANY)
string(REGEX REPLACE "[^\n]*/\n" "" files "${files}") # directories
string(REGEX REPLACE "([^\n]+)\n" "\\1;" files "${files}")
list(SORT expected)
list(SORT files)
if(NOT files STREQUAL expected)
    message(FATAL_ERROR "${NAME}.tar.gz holds\n  ${files}\nnot the last commit's\n  ${expected}")
endif()
