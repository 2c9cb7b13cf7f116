# SPDX-License-Identifier: MIT
# earnings_double_arithmetic(<target> <link options>...): proves, before anything is built, that
# the compiler and the machine it builds for round a product of doubles once, to a double, and
# print it as the program does; adds to the interface library <target> what that takes, if
# anything; and stops, saying what it found, where they do not.
#
# A product rounded twice, first to a wider format and then to a double, is sometimes a unit off,
# and its wider exponent lets it overflow or turn subnormal past a double's own limits. 32-bit x86
# computes in its x87 registers (FLT_EVAL_METHOD 2), and SSE2, which every x86 processor since
# 2004 has, computes in doubles: GCC and Clang take it as -msse2 -mfpmath=sse. m68k's FPU rounds
# subnormal products twice even where FLT_EVAL_METHOD is 0, Alpha needs its compiler's IEEE
# completion (-mieee) for subnormals and infinities, and code built for a floating-point ABI that
# the C library was not built for, such as -msoft-float's, gets every number wrong, yet links.
#
# The proof multiplies the pairs of tests/rounded_once.inc, where a second rounding shows in the
# six digits, converting them with strtod and printing the products with std::to_chars, as the
# program does, linked with <link options>. It runs under CMAKE_CROSSCOMPILING_EMULATOR where the
# build cross-compiles; with none, only excess precision is seen, and configure says that the
# rest was not proved. Its result is not cached, since a flag given since may change the
# arithmetic.

include(CheckCXXSourceCompiles)

function(earnings_double_arithmetic target)
    set(CMAKE_REQUIRED_QUIET ON)
    set(CMAKE_CXX_STANDARD 17)
    check_cxx_source_compiles([[
        #include <charconv>
        int main() {
            char text[16];
            return std::to_chars(text, text + sizeof text, 0.5, std::chars_format::general, 6).ec
                   != std::errc();
        }
    ]] EARNINGS_TO_CHARS)
    if(NOT EARNINGS_TO_CHARS)
        unset(EARNINGS_TO_CHARS CACHE)
        message(FATAL_ERROR "earnings: the C++ library has no std::to_chars for a double in the "
            "general format, which the program prints with: it needs GCC 11's libstdc++, LLVM 14's "
            "libc++, Visual Studio 2019 16.4 or macOS 13.3, or newer")
    endif()

    set(x86 OFF)
    set(help "")
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86|AMD64|amd64|x86_64)$")
        set(x86 ON) # where SSE2, below, is what helps
    elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^alpha")
        set(help "; -mieee gives IEEE subnormals and infinities")
    elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^m68k")
        string(CONCAT help "; no option is known to help on m68k, whose FPU rounds subnormal "
            "products twice")
    endif()

    # Excess precision, which the program refuses to compile with, is seen without running
    # anything. On x86, SSE2 does away with it.
    set(in_doubles [[
        #include <cfloat>
        #if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
        #error "excess precision"
        #endif
        int main() { return 0; }
    ]])
    set(flags "")
    check_cxx_source_compiles("${in_doubles}" EARNINGS_IN_DOUBLES)
    if(NOT EARNINGS_IN_DOUBLES AND x86 AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        set(flags -msse2 -mfpmath=sse)
        string(REPLACE ";" " " CMAKE_REQUIRED_FLAGS "${flags}")
        check_cxx_source_compiles("${in_doubles}" EARNINGS_IN_DOUBLES_BY_SSE2)
        if(NOT EARNINGS_IN_DOUBLES_BY_SSE2)
            message(FATAL_ERROR "earnings: double products round twice here: double arithmetic "
                "has excess precision (FLT_EVAL_METHOD is not 0), even with -msse2 -mfpmath=sse")
        endif()
        message(STATUS "earnings: double arithmetic here has excess precision; using SSE2 "
            "(-msse2 -mfpmath=sse), so the program needs a processor with SSE2")
        target_compile_options(${target} INTERFACE ${flags})
    elseif(NOT EARNINGS_IN_DOUBLES)
        message(FATAL_ERROR "earnings: double products round twice here: double arithmetic has "
            "excess precision (FLT_EVAL_METHOD is not 0)${help}")
    endif()

    set(run "")
    if(CMAKE_CROSSCOMPILING)
        unset(runner)
        if(CMAKE_CROSSCOMPILING_EMULATOR)
            list(GET CMAKE_CROSSCOMPILING_EMULATOR 0 emulator)
            find_program(runner "${emulator}" NO_CACHE NO_CMAKE_FIND_ROOT_PATH)
        endif()
        if(NOT runner)
            message(STATUS "earnings: nothing runs the target's programs here "
                "(CMAKE_CROSSCOMPILING_EMULATOR), so the rounding of double products was not "
                "proved")
            return()
        endif()
        set(run ${CMAKE_CROSSCOMPILING_EMULATOR})
    endif()

    # The pairs, and one whose product is exact: where that is wrong too, the numbers themselves
    # are, not their rounding. The proof says "proved" at its end, so that an emulator that runs
    # nothing, yet exits 0, proves nothing.
    set(dir "${CMAKE_BINARY_DIR}${CMAKE_FILES_DIRECTORY}/earnings_rounding")
    set(pairs "${PROJECT_SOURCE_DIR}/tests/rounded_once.inc")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${pairs}")
    file(WRITE "${dir}/proof.cpp" [[
        #include <charconv>
        #include <cstdio>
        #include <cstdlib>
        #include <cstring>
        struct Pair {
            const char *hours, *rate, *earned;
        };
        const Pair pairs[] = {
            {"40", "12.5", "500"},
        #define ROUNDED_ONCE(name, hours, rate, earned) {hours, rate, earned},
        #include "rounded_once.inc"
        };
        int main() {
            int wrong = 0;
            for (const Pair &pair : pairs) {
                const double earned =
                    std::strtod(pair.hours, nullptr) * std::strtod(pair.rate, nullptr);
                char text[32] = {};
                std::to_chars(text, text + sizeof text - 1, earned, std::chars_format::general, 6);
                if (std::strcmp(text, pair.earned) != 0) {
                    std::printf("%s * %s = %s, not %s; ", pair.hours, pair.rate, text, pair.earned);
                    ++wrong;
                }
            }
            if (wrong == 0)
                std::printf("proved");
            return wrong;
        }
    ]])
    set(CMAKE_TRY_COMPILE_CONFIGURATION "${CMAKE_BUILD_TYPE}") # flags and all, as the program
    set(proof "${dir}/proof${CMAKE_EXECUTABLE_SUFFIX}")
    file(REMOVE "${proof}")
    try_compile(compiled "${dir}/build" "${dir}/proof.cpp"
        CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${PROJECT_SOURCE_DIR}/tests"
        COMPILE_DEFINITIONS ${flags}
        LINK_OPTIONS ${ARGN}
        CXX_STANDARD 17 CXX_STANDARD_REQUIRED ON CXX_EXTENSIONS OFF
        OUTPUT_VARIABLE compiling COPY_FILE "${proof}")
    if(NOT compiled)
        message(FATAL_ERROR "earnings: cannot build the proof that double products round once:\n"
            "${compiling}")
    endif()
    # An emulator that cannot run the proof may spin rather than fail; wine's first run in a new
    # prefix takes some seconds to make it.
    execute_process(COMMAND ${run} "${proof}" TIMEOUT 120
        RESULT_VARIABLE ran OUTPUT_VARIABLE said ERROR_VARIABLE complained)
    string(REGEX REPLACE "[; \n]+$" "" said "${said}")
    if(said MATCHES "^40 \\* 12.5 = ")
        message(FATAL_ERROR "earnings: double products are wrong here, not merely rounded twice: "
            "${said}; code built for another floating-point ABI than the C library's, as "
            "-msoft-float may be, gets every number wrong")
    elseif(said MATCHES ", not ")
        message(FATAL_ERROR "earnings: double products round twice here: ${said}${help}")
    elseif(NOT ran EQUAL 0 OR NOT said STREQUAL "proved")
        string(STRIP "${said}\n${complained}" said)
        if("${ran} ${said}" MATCHES "Floating.point exception")
            set(said "${said}${help}")
        endif()
        set(under "")
        if(run)
            list(JOIN run " " under)
            set(under " under ${under}")
        endif()
        if(said)
            set(said ": ${said}")
        endif()
        message(FATAL_ERROR "earnings: the proof that double products round once did not run to "
            "its end${under} (${ran})${said}")
    endif()
endfunction()
