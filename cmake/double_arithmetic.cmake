# SPDX-License-Identifier: MIT
# earnings_double_arithmetic(<target>): checks, before anything is built, that the C++ library
# prints a double with std::to_chars, as the program does, and that double arithmetic is done in
# doubles; adds to the interface library <target> what that takes, if anything; and stops, saying
# what it found, where it cannot be had.
#
# A product computed with excess precision (FLT_EVAL_METHOD not 0) is rounded twice, first to the
# wider format and then to a double: sometimes a unit off, and its wider exponent lets it overflow
# or turn subnormal past a double's own limits. 32-bit x86 computes in its x87 registers, and SSE2,
# which every x86 processor since 2004 has, computes in doubles: GCC and Clang take it as
# -msse2 -mfpmath=sse. What no compile-time check sees is tested by the RoundedOnce rows.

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

    set(in_doubles [[
        #include <cfloat>
        #if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
        #error "excess precision"
        #endif
        int main() { return 0; }
    ]])
    # Each configuration is checked with its own flags, which try_compile takes only from the one
    # that CMAKE_TRY_COMPILE_CONFIGURATION names: a multi-configuration generator's Release flags
    # may ask for x87 arithmetic where its Debug flags do not.
    get_property(multi GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
    set(configs "${CMAKE_BUILD_TYPE}")
    if(multi)
        set(configs ${CMAKE_CONFIGURATION_TYPES})
    endif()
    set(by_sse2 "")
    set(saved_flags "${CMAKE_CXX_FLAGS}")
    foreach(config IN LISTS configs)
        string(TOUPPER "${config}" upper)
        set(saved_config_flags "${CMAKE_CXX_FLAGS_${upper}}")
        set(CMAKE_TRY_COMPILE_CONFIGURATION "${config}")
        set(CMAKE_REQUIRED_FLAGS "")
        check_cxx_source_compiles("${in_doubles}" EARNINGS_IN_DOUBLES_${config})
        if(EARNINGS_IN_DOUBLES_${config})
            continue()
        endif()
        unset(EARNINGS_IN_DOUBLES_${config} CACHE) # a flag given since may change it
        if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86|AMD64|amd64|x86_64)$"
                AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
            # try_compile puts CMAKE_REQUIRED_FLAGS before the flags, where the build puts the
            # options after them: here they are all in the order of the build.
            set(flags "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${upper}} -msse2 -mfpmath=sse")
            set(CMAKE_REQUIRED_FLAGS "${flags}")
            set(CMAKE_CXX_FLAGS "")
            set(CMAKE_CXX_FLAGS_${upper} "")
            check_cxx_source_compiles("${in_doubles}" EARNINGS_IN_DOUBLES_BY_SSE2_${config})
            set(CMAKE_CXX_FLAGS "${saved_flags}")
            set(CMAKE_CXX_FLAGS_${upper} "${saved_config_flags}")
            if(EARNINGS_IN_DOUBLES_BY_SSE2_${config})
                list(APPEND by_sse2 "${config}")
                continue()
            endif()
            unset(EARNINGS_IN_DOUBLES_BY_SSE2_${config} CACHE)
        endif()
        set(which "")
        if(multi)
            set(which " in the ${config} configuration")
        endif()
        message(FATAL_ERROR "earnings: double products round twice here${which}: double "
            "arithmetic has excess precision (FLT_EVAL_METHOD is not 0)")
    endforeach()
    if(NOT by_sse2)
        return()
    endif()
    # The options come after the configuration's flags, and so win over an -mfpmath=387 of theirs.
    set(sse2 -msse2 -mfpmath=sse)
    set(which "")
    if(multi)
        string(REPLACE ";" "," names "${by_sse2}")
        set(sse2 "$<$<CONFIG:${names}>:${sse2}>")
        string(REPLACE ";" ", " names "${by_sse2}")
        list(LENGTH by_sse2 count)
        if(count EQUAL 1)
            set(which " in the ${names} configuration")
        else()
            set(which " in the ${names} configurations")
        endif()
    endif()
    message(STATUS "earnings: double arithmetic here has excess precision${which}; using SSE2 "
        "(-msse2 -mfpmath=sse), so the program needs a processor with SSE2")
    target_compile_options(${target} INTERFACE "${sse2}")
endfunction()
