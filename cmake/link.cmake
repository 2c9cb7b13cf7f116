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
            check_cxx_source_compiles([[
                #include <iostream>
                int main() { std::cout << 0.5 << std::endl; }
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
        # C++ runtime: linked in, a run costs a twentieth of the instructions. The link options
        # come after the link flags, so -static-pie wins over their -pie.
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

    if(static AND CMAKE_STRIP)
        earnings_static_strip(strip ${static_option} ${drop_unused})
        set(CMAKE_STRIP "${strip}" PARENT_SCOPE)
    endif()
    set(EARNINGS_LINKS_STATICALLY ${static} PARENT_SCOPE)
    set(EARNINGS_LINKS_PIE ${pie} PARENT_SCOPE)
endfunction()

# earnings_static_strip(<variable> <link options>...): sets <variable> to a strip that strips a
# program linked with <link options> as `cmake --install --strip` and cpack run it, without a
# word on standard error: CMAKE_STRIP if it can, or else another strip for the same target. GNU ld
# links a static program's relocations of the C library's indirect functions (.rela.plt) to the
# symbol table, which stripping removes, and LLVM's strip, the one found for Clang, refuses such a
# program; GNU strip takes it. The choice is cached for the CMAKE_STRIP it was made for.
function(earnings_static_strip variable)
    set(key "${CMAKE_STRIP};${ARGN}")
    if(DEFINED CACHE{EARNINGS_STATIC_STRIP} AND "$CACHE{EARNINGS_STATIC_STRIP_FOR}" STREQUAL key)
        set(${variable} "$CACHE{EARNINGS_STATIC_STRIP}" PARENT_SCOPE)
        return()
    endif()

    set(dir "${CMAKE_BINARY_DIR}${CMAKE_FILES_DIRECTORY}/earnings_strip")
    file(WRITE "${dir}/program.cpp" [[
        #include <iostream>
        int main() { std::cout << 0.5 << std::endl; }
    ]])
    set(pie_flag)
    if("-static-pie" IN_LIST ARGN)
        set(pie_flag -DCMAKE_POSITION_INDEPENDENT_CODE=ON)
    endif()
    try_compile(linked "${dir}/build" "${dir}/program.cpp"
        CMAKE_FLAGS ${pie_flag}
        LINK_OPTIONS ${ARGN}
        COPY_FILE "${dir}/program"
        OUTPUT_VARIABLE out)
    if(NOT linked)
        # The program's own link, just made, failing here would be a fault of this check.
        message(FATAL_ERROR "earnings: cannot link a static program to try the strip on:\n${out}")
    endif()

    set(names)
    foreach(prefix IN ITEMS "${CMAKE_CXX_COMPILER_TARGET}" "${CMAKE_LIBRARY_ARCHITECTURE}")
        if(prefix)
            list(APPEND names ${prefix}-strip)
        endif()
    endforeach()
    if(NOT CMAKE_CROSSCOMPILING) # the host's own strip need not know the target
        list(APPEND names strip)
    endif()
    set(candidates "${CMAKE_STRIP}")
    foreach(name IN LISTS names)
        unset(found)
        find_program(found NAMES ${name} NO_CACHE)
        if(found)
            list(APPEND candidates "${found}")
        endif()
    endforeach()
    list(REMOVE_DUPLICATES candidates)

    set(chosen)
    set(refusals)
    foreach(strip IN LISTS candidates)
        file(COPY_FILE "${dir}/program" "${dir}/stripped")
        execute_process(COMMAND "${strip}" "${dir}/stripped"
            OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
        if(status EQUAL 0 AND out STREQUAL "")
            set(chosen "${strip}")
            break()
        endif()
        string(STRIP "${out}" out)
        list(APPEND refusals "${strip}: ${out}")
    endforeach()

    if(NOT chosen)
        list(JOIN refusals "\n  " refusals)
        message(WARNING "earnings: no strip found can strip the static program, so "
            "`cmake --install --strip` and cpack will leave it as it is; set CMAKE_STRIP to one "
            "that can, or link dynamically (-DEARNINGS_STATIC=OFF):\n  ${refusals}")
        # Not cached, so that the next configure looks again.
        set(${variable} "${CMAKE_STRIP}" PARENT_SCOPE)
        return()
    elseif(NOT chosen STREQUAL CMAKE_STRIP)
        message(STATUS "earnings: ${CMAKE_STRIP} cannot strip the static program; stripping with "
            "${chosen}")
    endif()
    set(EARNINGS_STATIC_STRIP "${chosen}" CACHE INTERNAL "The strip for the static program")
    set(EARNINGS_STATIC_STRIP_FOR "${key}" CACHE INTERNAL "What EARNINGS_STATIC_STRIP is for")
    set(${variable} "${chosen}" PARENT_SCOPE)
endfunction()
