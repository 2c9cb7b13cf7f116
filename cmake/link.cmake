# SPDX-License-Identifier: MIT
# earnings_link_options(<target>): links <target> statically when EARNINGS_STATIC asks for it and
# the toolchain can, dynamically otherwise, and drops the code nothing references. Sets
# EARNINGS_LINKS_STATICALLY in the caller to say which link was chosen.

include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)

function(earnings_link_options target)
    # The one message to show is the fallback's, below.
    set(CMAKE_REQUIRED_QUIET ON)
    set(static OFF)
    if(EARNINGS_STATIC)
        # Apple platforms ship no static C library, and only GCC and Clang take -static.
        if(NOT APPLE AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
            # The static C and C++ libraries are packages of their own on many systems
            # (glibc-static and libstdc++-static on Fedora), so a test link decides.
            set(CMAKE_REQUIRED_LINK_OPTIONS -static)
            check_cxx_source_compiles([[
                #include <iostream>
                int main() { std::cout << 0.5 << std::endl; }
            ]] EARNINGS_STATIC_LINK_WORKS)
            set(static ${EARNINGS_STATIC_LINK_WORKS})
            # A failure is not cached, so that the next configure sees libraries installed since.
            if(NOT static)
                unset(EARNINGS_STATIC_LINK_WORKS CACHE)
            endif()
        endif()
        # The program works the same either way, so a build that cannot link statically goes on:
        # only its start-up is slower. An explicit -DEARNINGS_STATIC=ON gets the same, since the
        # cache cannot tell it from the default, and failing on the default would fail every
        # plain configure here.
        if(NOT static)
            message(STATUS "earnings: static linking is not available here; linking dynamically")
        endif()
    endif()
    if(static)
        # A run is all start-up, and most of that is the dynamic loader finding and relocating the
        # C++ runtime: linked in, a run costs a twentieth of the instructions.
        target_link_options(${target} PRIVATE -static)
    endif()

    # Dropping the sections nothing calls keeps the pages a run touches, and so its memory, down.
    # Apple's linker spells it differently.
    if(APPLE)
        set(drop_unused LINKER:-dead_strip)
    else()
        set(drop_unused LINKER:--gc-sections)
    endif()
    check_linker_flag(CXX "${drop_unused}" EARNINGS_LINKER_DROPS_UNUSED)
    if(EARNINGS_LINKER_DROPS_UNUSED)
        target_link_options(${target} PRIVATE ${drop_unused})
    endif()

    set(EARNINGS_LINKS_STATICALLY ${static} PARENT_SCOPE)
endfunction()
