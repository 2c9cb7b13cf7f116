# SPDX-License-Identifier: MIT
# An installed GoogleTest built for another C++ library than the build's is found out at
# configure: a plain configure builds the program alone, saying why, and one that asks for the
# tests refuses, naming the remedy. Debian's GoogleTest is built for libstdc++, so Clang with
# -stdlib=libc++ stands for the other library. Skipped where there is no clang++ or no libc++.
include("${SETTINGS}")
find_program(clang NAMES clang++ clang++-14)
if(NOT clang)
    message("gtest skipped: there is no clang++ to build with libc++")
    return()
endif()
set(dir "${BUILD_DIR}/tests/gtest-test")
file(REMOVE_RECURSE "${dir}")
file(WRITE "${dir}/probe.cpp" "#include <string>\nint main() { return std::string().size(); }\n")
execute_process(COMMAND "${clang}" -stdlib=libc++ "${dir}/probe.cpp" -o "${dir}/probe"
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
if(NOT status EQUAL 0)
    message("gtest skipped: clang++ has no libc++ here")
    return()
endif()
set(said "the installed googletest does not link with this compiler and its flags")
foreach(testing IN ITEMS plain ON)
    set(option "")
    if(testing STREQUAL ON)
        set(option -DBUILD_TESTING=ON)
    endif()
    file(REMOVE_RECURSE "${dir}/build")
    execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${dir}/build"
        -G "${GENERATOR}" "-DCMAKE_CXX_COMPILER=${clang}" -DCMAKE_CXX_FLAGS=-stdlib=libc++
        -DEARNINGS_STATIC=OFF ${option}
        OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
    string(REGEX REPLACE "\n +" " " out "${out}") # long messages come wrapped
    string(TOLOWER "${out}" lower) # the plain message and the refusal start differently
    if(testing STREQUAL plain AND (NOT status EQUAL 0 OR NOT lower MATCHES "${said}.*not built"))
        message(FATAL_ERROR "a plain configure with libc++ did not leave the tests out, saying "
            "why:\n${out}")
    elseif(testing STREQUAL ON AND (status EQUAL 0 OR NOT lower MATCHES "${said}"))
        message(FATAL_ERROR "a configure with libc++ that asks for the tests did not refuse, "
            "saying why:\n${out}")
    endif()
endforeach()
file(REMOVE_RECURSE "${dir}")
