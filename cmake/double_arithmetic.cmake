# SPDX-License-Identifier: MIT
# earnings_double_arithmetic(<target>): makes the code built with the interface library <target>
# do double arithmetic in doubles.
#
# The product must be rounded once, to a double. Where a target computes in a wider format, as
# 32-bit x86 does in its x87 registers (FLT_EVAL_METHOD 2), a product is rounded to that format
# first and to a double only when it is stored: rounded twice, it is sometimes a unit off, and its
# wider exponent lets it overflow or turn subnormal past the double's own limits. SSE2 computes
# in doubles, and every x86 processor since 2004 has it; GCC and Clang both take it as
# -msse2 -mfpmath=sse. The program refuses to compile with excess precision, so that no flag can
# quietly bring it back.

include(CheckCXXSourceCompiles)

function(earnings_double_arithmetic target)
    set(CMAKE_REQUIRED_QUIET ON)
    set(in_doubles [[
        #include <cfloat>
        #if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
        #error "excess precision"
        #endif
        int main() { return 0; }
    ]])
    check_cxx_source_compiles("${in_doubles}" EARNINGS_DOUBLE_ARITHMETIC)
    if(EARNINGS_DOUBLE_ARITHMETIC)
        return()
    endif()
    set(sse2 -msse2 -mfpmath=sse)
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        string(REPLACE ";" " " CMAKE_REQUIRED_FLAGS "${sse2}")
        check_cxx_source_compiles("${in_doubles}" EARNINGS_DOUBLE_ARITHMETIC_BY_SSE2)
    endif()
    if(NOT EARNINGS_DOUBLE_ARITHMETIC_BY_SSE2)
        message(FATAL_ERROR "earnings: this compiler does double arithmetic with excess precision "
            "(FLT_EVAL_METHOD is not 0), which rounds the product twice, and -msse2 -mfpmath=sse "
            "does not change that")
    endif()
    message(STATUS "earnings: double arithmetic with excess precision here; using SSE2 "
        "(-msse2 -mfpmath=sse), so the program needs a processor with SSE2")
    target_compile_options(${target} INTERFACE ${sse2})
endfunction()
