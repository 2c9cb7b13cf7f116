# SPDX-License-Identifier: MIT
# The static checks, as targets of the build: `tidy` (clang-tidy, with the checks in .clang-tidy),
# `cppcheck`, `format-check` (the layout in .clang-format), and `lint` for all three. Any finding
# fails its target, and so does a check that cannot run: a tool that is not installed, or, for
# clang-tidy, a build that writes no compilation database, without which clang-tidy would guess
# the flags and pass. `cmake --workflow --preset lint` configures a tree for them and runs them.

# The program's sources, as the build compiles them; the layout is checked on the tests' too.
set(lint_sources $<TARGET_PROPERTY:earnings,SOURCES>)
file(GLOB layout_sources CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
    ${PROJECT_SOURCE_DIR}/src/*.cpp
    ${PROJECT_SOURCE_DIR}/tests/*.cpp
    ${PROJECT_SOURCE_DIR}/tests/*.hpp)

# A target that says why it cannot run, the rest of the arguments joined, and fails.
function(earnings_unusable_check name)
    string(CONCAT reason ${ARGN})
    add_custom_target(${name}
        COMMAND ${CMAKE_COMMAND} -E echo "${name}: ${reason}"
        COMMAND ${CMAKE_COMMAND} -E false
        VERBATIM)
endfunction()

find_program(EARNINGS_CLANG_TIDY clang-tidy)
find_program(EARNINGS_CPPCHECK cppcheck)
find_program(EARNINGS_CLANG_FORMAT clang-format)
mark_as_advanced(EARNINGS_CLANG_TIDY EARNINGS_CPPCHECK EARNINGS_CLANG_FORMAT)

if(NOT EARNINGS_CLANG_TIDY)
    earnings_unusable_check(tidy "clang-tidy is not installed")
elseif(NOT CMAKE_EXPORT_COMPILE_COMMANDS)
    earnings_unusable_check(tidy "clang-tidy needs the compilation database: configure with"
        " -DCMAKE_EXPORT_COMPILE_COMMANDS=ON")
else()
    # -fno-caret-diagnostics drops the count clang prints of the warnings it found in system
    # headers, all of which clang-tidy leaves out; the findings still show, with their source.
    add_custom_target(tidy
        COMMAND ${EARNINGS_CLANG_TIDY} -p ${PROJECT_BINARY_DIR} --quiet
            --extra-arg=-fno-caret-diagnostics ${lint_sources}
        # Generators that cannot write the database leave it missing: the target fails then.
        DEPENDS ${PROJECT_BINARY_DIR}/compile_commands.json
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        COMMENT "clang-tidy"
        COMMAND_EXPAND_LISTS VERBATIM)
endif()

if(NOT EARNINGS_CPPCHECK)
    earnings_unusable_check(cppcheck "cppcheck is not installed")
else()
    add_custom_target(cppcheck
        COMMAND ${EARNINGS_CPPCHECK} --enable=warning,style,performance,portability --std=c++17
            --inline-suppr --error-exitcode=1 --quiet ${lint_sources}
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        COMMENT "cppcheck"
        COMMAND_EXPAND_LISTS VERBATIM)
endif()

if(NOT EARNINGS_CLANG_FORMAT)
    earnings_unusable_check(format-check "clang-format is not installed")
else()
    add_custom_target(format-check
        COMMAND ${EARNINGS_CLANG_FORMAT} --dry-run -Werror ${layout_sources}
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        COMMENT "clang-format"
        VERBATIM)
endif()

add_custom_target(lint)
add_dependencies(lint tidy cppcheck format-check)
