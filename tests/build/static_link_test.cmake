# SPDX-License-Identifier: MIT
# Checks that the program is linked as configure said: statically, so with no program interpreter
# to load it, and position-independent (a static PIE) wherever its code is, that is where the
# compiler, with the build's flags, defines __PIE__ or CMAKE_POSITION_INDEPENDENT_CODE asks, and
# the C library has the start of a static PIE (glibc's rcrt1.o). The compiler is asked here, not
# configure's verdict, so that a link that loses the PIE (a -no-pie among the link flags) fails.
include("${SETTINGS}")
execute_process(COMMAND "${READELF}" --file-header --program-headers --wide "${PROGRAM}"
    OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
if(headers MATCHES "\n *INTERP ")
    message(FATAL_ERROR "${PROGRAM} is not linked statically: it names a program interpreter")
endif()
string(REGEX MATCH "\n *Type: +([A-Z]+)" _ "${headers}")
set(type "${CMAKE_MATCH_1}")

separate_arguments(flags UNIX_COMMAND "${CXX_FLAGS} ${CONFIG_FLAGS_${CONFIG}}")
if(CXX_TARGET)
    list(APPEND flags "--target=${CXX_TARGET}")
endif()
execute_process(COMMAND "${CXX}" ${flags} -dM -E -x c++ /dev/null
    OUTPUT_VARIABLE macros COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${CXX}" ${flags} -print-file-name=rcrt1.o
    OUTPUT_VARIABLE start OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
if(macros MATCHES "#define __PIE__ ")
    set(code "the compiler defines __PIE__")
elseif(POSITION_INDEPENDENT)
    set(code "CMAKE_POSITION_INDEPENDENT_CODE asks for it")
else()
    set(code "")
endif()
if(code AND NOT start STREQUAL "rcrt1.o")
    if(NOT type STREQUAL "DYN" OR NOT PIE)
        message(FATAL_ERROR "${PROGRAM} is of type ${type}, not a static PIE, though its code is "
            "position-independent (${code}) and the C library has the start of one (${start})")
    endif()
elseif(NOT type STREQUAL "EXEC" OR PIE)
    message(FATAL_ERROR "${PROGRAM} is of type ${type}, not a static program at a fixed address")
endif()
