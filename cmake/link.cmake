# SPDX-License-Identifier: MIT
# earnings_link_options(<target>): links <target> statically when EARNINGS_STATIC asks for it and
# the toolchain can, dynamically otherwise, and drops the code nothing references. Sets, in the
# caller, EARNINGS_LINKS_STATICALLY to say which link was chosen, EARNINGS_LINKS_PIE to say whether
# the program is position-independent by the link flags' -pie, and, where the strip found cannot
# strip the static program, CMAKE_STRIP to one that can.

include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)

function(earnings_link_options target)
    # The one message to show is the fallback's, below.
    set(CMAKE_REQUIRED_QUIET ON)
    set(static OFF)
    # -static links a program at a fixed address whatever else asks for a PIE, and says nothing:
    # a -pie in the link flags (a distribution's hardening) asks for -static-pie instead.
    string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
    set(link_flags "${CMAKE_EXE_LINKER_FLAGS} ${CMAKE_EXE_LINKER_FLAGS_${config}}")
    separate_arguments(link_flags UNIX_COMMAND "${link_flags}")
    if("-pie" IN_LIST link_flags)
        set(pie ON)
        set(static_option -static-pie)
        set(static_works EARNINGS_STATIC_PIE_LINK_WORKS)
        set(CMAKE_REQUIRED_FLAGS -fPIE)
    else()
        set(pie OFF)
        set(static_option -static)
        set(static_works EARNINGS_STATIC_LINK_WORKS)
    endif()
    if(EARNINGS_STATIC)
        # Apple platforms ship no static C library, and only GCC and Clang take -static.
        if(NOT APPLE AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
            # The static C and C++ libraries are packages of their own on many systems
            # (glibc-static and libstdc++-static on Fedora), so a test link decides.
            set(CMAKE_REQUIRED_LINK_OPTIONS ${static_option})
            set(CMAKE_CXX_STANDARD 17)
            check_cxx_source_compiles([[
                #include <charconv>
                int main() {
                    char text[16];
                    return std::to_chars(text, text + sizeof text, 0.5).ec != std::errc();
                }
            ]] ${static_works})
            set(static ${${static_works}})
            # A failure is not cached, so that the next configure sees libraries installed since.
            if(NOT static)
                unset(${static_works} CACHE)
            endif()
        endif()
        # The program works the same either way, so a build that cannot link statically goes on:
        # only its start-up is slower. An explicit -DEARNINGS_STATIC=ON gets the same, since the
        # cache cannot tell it from the default, and failing on the default would fail every
        # plain configure here.
        if(NOT static AND pie)
            message(STATUS "earnings: the link flags ask for -pie, and a static PIE (-static-pie) "
                "cannot be linked here; linking dynamically")
        elseif(NOT static)
            message(STATUS "earnings: static linking is not available here; linking dynamically")
        endif()
    endif()
    if(static)
        # A run is all start-up, and most of that is the dynamic loader finding and relocating the
        # C++ runtime (bench/README.md has the figures). The link options come after the link
        # flags, so -static-pie wins over their -pie.
        target_link_options(${target} PRIVATE ${static_option})
        if(pie)
            set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
        endif()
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

    # GNU ld links a static program's relocations of the C library's indirect functions
    # (.rela.plt) to its symbol table, and LLVM's strip, which CMake picks for Clang, will not
    # remove a table that a section links to: the GNU strip of the same binutils does.
    # The host's own strip need not know a cross build's target.
    if(static AND CMAKE_STRIP MATCHES "llvm-strip[^/]*$")
        set(names "")
        foreach(triple IN ITEMS "${CMAKE_CXX_COMPILER_TARGET}" "${CMAKE_LIBRARY_ARCHITECTURE}")
            if(triple)
                list(APPEND names ${triple}-strip)
            endif()
        endforeach()
        if(NOT CMAKE_CROSSCOMPILING)
            list(APPEND names strip)
        endif()
        find_program(gnu_strip NAMES ${names} NO_CACHE)
        if(gnu_strip)
            set(CMAKE_STRIP "${gnu_strip}" PARENT_SCOPE)
        endif()
    endif()
    set(EARNINGS_LINKS_STATICALLY ${static} PARENT_SCOPE)
    set(EARNINGS_LINKS_PIE ${pie} PARENT_SCOPE)
endfunction()
