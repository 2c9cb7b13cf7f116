# SPDX-License-Identifier: MIT
# Configures and builds the program afresh, with the build's own compiler, toolchain and flags,
# asking for a static link where one of the libraries it links has no static archive, as where
# the static C or C++ library is not installed. The build must say it links dynamically, and give
# a program that runs.
include("${SETTINGS}")
include("${CMAKE_CURRENT_LIST_DIR}/../common.cmake")
set(dir "${BUILD_DIR}/tests/static-fallback")
set(toolchain)
if(TOOLCHAIN)
    set(toolchain -D "CMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}")
endif()
set(said "earnings: [^\n]*(static PIE|static linking)[^\n]*; linking dynamically")
earnings_configure("${dir}" "${said}" "links dynamically" -G "${GENERATOR}" ${toolchain}
    -D "CMAKE_CXX_COMPILER=${CXX}" -D "CMAKE_CXX_FLAGS=${CXX_FLAGS}"
    -D "CMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS} -lgcc_s" -D BUILD_TESTING=OFF -D EARNINGS_STATIC=ON)
earnings_build("${dir}" "${CONFIG}" program)

# readelf reads the program of any target; file(GET_RUNTIME_DEPENDENCIES) only the host's.
if(READELF)
    execute_process(COMMAND "${READELF}" --dynamic "${program}" OUTPUT_VARIABLE dynamic
        COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "\\(NEEDED\\)" libraries "${dynamic}")
else()
    file(GET_RUNTIME_DEPENDENCIES EXECUTABLES "${program}" RESOLVED_DEPENDENCIES_VAR libraries)
endif()
if(NOT libraries)
    message(FATAL_ERROR "${program} names no shared library: it was not linked dynamically")
endif()
earnings_expect_answers("${program}" "the dynamically linked program")
