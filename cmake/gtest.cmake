# SPDX-License-Identifier: MIT
# Whether the GoogleTest that find_package(GTest) found links with this compiler and its flags, in
# the cache variable EARNINGS_GTEST_LINKS. An installed GoogleTest is built for one C++ library,
# Debian's for libstdc++: with another, as -stdlib=libc++ asks, the tests would fail at their
# link, with no word of why.
include(CheckCXXSourceCompiles)
function(earnings_check_gtest)
    set(CMAKE_REQUIRED_LIBRARIES GTest::gtest)
    set(CMAKE_REQUIRED_QUIET ON)
    check_cxx_source_compiles("#include <gtest/gtest.h>
        int main() { return testing::TempDir().empty() ? 1 : 0; }" EARNINGS_GTEST_LINKS)
endfunction()
set(EARNINGS_GTEST_REMEDY "-DEARNINGS_GTEST_SOURCE_DIR=/usr/src/googletest builds it from its \
sources")
