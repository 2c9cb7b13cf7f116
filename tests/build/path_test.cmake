# SPDX-License-Identifier: MIT
# Configure refuses a build folder whose path holds a ';', naming the path, before it finds a
# compiler. The source folder's is the same check's.
include("${SETTINGS}")
set(dir "${BUILD_DIR}/tests/path;test")
file(REMOVE_RECURSE "${dir}")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${dir}" -G "${GENERATOR}"
    OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
file(REMOVE_RECURSE "${dir}")
string(REGEX REPLACE "\n +" " " said "${out}") # long messages come wrapped
string(REPLACE "path;test" "path!test" said "${said}")
if(status EQUAL 0)
    message(FATAL_ERROR "configure took a build folder whose path holds a ';':\n${out}")
elseif(NOT said MATCHES "earnings: the path \"[^\"]*/tests/path!test\" holds a ';'"
        OR said MATCHES "The CXX compiler identification")
    message(FATAL_ERROR "configure did not refuse the path, naming it, at once:\n${out}")
endif()
