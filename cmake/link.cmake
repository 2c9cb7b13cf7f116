# SPDX-License-Identifier: MIT
# earnings_link_options(<target>): links <target> statically when EARNINGS_STATIC asks for it and
# the toolchain can, as a static PIE where the program is compiled position-independent, and
# dynamically otherwise, and drops the code nothing references. Sets, in the caller,
# EARNINGS_LINKS_STATICALLY to say which link was chosen, EARNINGS_LINKS_PIE to say whether the
# static program is position-independent, and, where the strip found cannot strip the static
# program, CMAKE_STRIP to one that can. The first call decides, and says why where it falls back;
# later ones, for the benchmark's floor, link theirs the same way.

include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)

# The configurations a build has: one, or a multi-configuration generator's.
function(earnings_configurations out)
    get_property(multi GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
    if(multi)
        set(${out} ${CMAKE_CONFIGURATION_TYPES} PARENT_SCOPE)
    else()
        set(${out} "${CMAKE_BUILD_TYPE}" PARENT_SCOPE)
    endif()
endfunction()

function(earnings_link_decide)
    # The one message to show is the fallback's, below.
    set(CMAKE_REQUIRED_QUIET ON)
    set(CMAKE_CXX_STANDARD 17)
    set(static OFF)
    set(pie OFF)
    set(static_option "")
    # -static links a program at a fixed address whatever its code, and says nothing, so the
    # address randomisation that Debian's and Ubuntu's GCC give every program by default (they
    # define __PIE__), and that CMAKE_POSITION_INDEPENDENT_CODE asks for, needs -static-pie. The
    # compiler decides with the flags of every configuration, which try_compile takes only from
    # the one CMAKE_TRY_COMPILE_CONFIGURATION names; a -no-pie in the link flags asks for a fixed
    # address.
    earnings_configurations(configs)
    set(link_flags "${CMAKE_EXE_LINKER_FLAGS}")
    set(wants_pie ON)
    foreach(config IN LISTS configs)
        string(TOUPPER "${config}" upper)
        string(APPEND link_flags " ${CMAKE_EXE_LINKER_FLAGS_${upper}}")
        if(CMAKE_POSITION_INDEPENDENT_CODE)
            continue()
        endif()
        set(CMAKE_TRY_COMPILE_CONFIGURATION "${config}")
        check_cxx_source_compiles([[
            #ifndef __PIE__
            #error "not position-independent"
            #endif
            int main() { return 0; }
        ]] EARNINGS_COMPILES_PIE)
        if(NOT EARNINGS_COMPILES_PIE)
            set(wants_pie OFF)
        endif()
        unset(EARNINGS_COMPILES_PIE CACHE) # the flags may change by the next configure
    endforeach()
    separate_arguments(link_flags UNIX_COMMAND "${link_flags}")
    if("-no-pie" IN_LIST link_flags)
        set(wants_pie OFF)
    endif()
    if(EARNINGS_STATIC)
        # Apple platforms ship no static C library, and only GCC and Clang take -static.
        if(NOT APPLE AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
            # The static C and C++ libraries are packages of their own on many systems
            # (glibc-static and libstdc++-static on Fedora), and a static PIE needs the C
            # library's start for one (glibc's rcrt1.o), which Debian 12 ships for few targets:
            # a test link decides.
            set(program [[
                #include <charconv>
                int main() {
                    char text[16];
                    return std::to_chars(text, text + sizeof text, 0.5).ec != std::errc();
                }
            ]])
            if(wants_pie)
                set(CMAKE_REQUIRED_FLAGS -fPIE)
                set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
                check_cxx_source_compiles("${program}" EARNINGS_STATIC_PIE_LINK_WORKS)
                unset(CMAKE_REQUIRED_FLAGS)
                if(EARNINGS_STATIC_PIE_LINK_WORKS)
                    set(static ON)
                    set(pie ON)
                    set(static_option -static-pie)
                else()
                    # A failure is not cached, so that the next configure sees libraries
                    # installed since.
                    unset(EARNINGS_STATIC_PIE_LINK_WORKS CACHE)
                    set(target_option "")
                    if(CMAKE_CXX_COMPILER_TARGET)
                        set(target_option --target=${CMAKE_CXX_COMPILER_TARGET})
                    endif()
                    execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${target_option}
                        -print-file-name=rcrt1.o OUTPUT_VARIABLE start
                        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
                    if(start STREQUAL "rcrt1.o")
                        set(why "the C library has no rcrt1.o, the start of a static PIE")
                    else()
                        set(why "a test link with -static-pie fails")
                    endif()
                endif()
            endif()
            if(NOT static)
                set(CMAKE_REQUIRED_LINK_OPTIONS -static)
                check_cxx_source_compiles("${program}" EARNINGS_STATIC_LINK_WORKS)
                set(static ${EARNINGS_STATIC_LINK_WORKS})
                if(static)
                    set(static_option -static)
                else()
                    unset(EARNINGS_STATIC_LINK_WORKS CACHE)
                endif()
            endif()
        endif()
        # The program works the same either way, so a build that cannot link statically goes on:
        # only its start-up is slower. An explicit -DEARNINGS_STATIC=ON gets the same, since the
        # cache cannot tell it from the default, and failing on the default would fail every
        # plain configure here. A program that cannot be a static PIE stays static, at a fixed
        # address, as fast to start as the PIE, where a dynamic PIE would take twice its time.
        if(static AND wants_pie AND NOT pie)
            message(STATUS "earnings: the program is compiled position-independent, and a static "
                "PIE (-static-pie) cannot be linked here (${why}); linking statically at a fixed "
                "address")
        elseif(NOT static)
            message(STATUS "earnings: static linking is not available here; linking dynamically")
        endif()
    endif()
    set_property(GLOBAL PROPERTY EARNINGS_LINK "${static}" "${pie}" "${static_option}")
endfunction()

function(earnings_link_options target)
    get_property(decided GLOBAL PROPERTY EARNINGS_LINK SET)
    if(NOT decided)
        earnings_link_decide()
    endif()
    get_property(link GLOBAL PROPERTY EARNINGS_LINK)
    list(GET link 0 static)
    list(GET link 1 pie)
    list(GET link 2 static_option)
    if(static)
        # A run is all start-up, and most of that is the dynamic loader finding and relocating the
        # C++ runtime (bench/README.md has the figures). The link options come after the link
        # flags, so -static-pie wins over a -pie of theirs.
        target_link_options(${target} PRIVATE ${static_option})
        if(pie)
            set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
        endif()
        # Clang names in its address-significance table the personality routine of exceptions that
        # it optimised away, and that reference alone links in libstdc++'s, with the terminate
        # handler and its demangler: 272 relocations, which a static PIE applies at every start
        # (3600 instructions, a tenth of a run). Only lld's --icf=safe reads the table.
        if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
            target_compile_options(${target} PRIVATE -fno-addrsig)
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
