# SPDX-License-Identifier: MIT
# Run by cpack once it has installed the project into a package's staging directory, before it
# makes the package: lays the Debian package out as Debian expects, and names the packages that a
# dynamically linked program depends on.

if(NOT CPACK_GENERATOR STREQUAL "DEB")
    return()
endif()
include("${CPACK_EARNINGS_SOURCE_DIR}/cmake/packaging/cpack_staging.cmake")

# What a dynamically linked program depends on, as dpkg-shlibdeps finds it, in the libraries that
# the compiler links: a cross compiler's are in a folder of its own, which dpkg-shlibdeps is
# shown, and Debian packages them for the host, as libc6-arm64-cross for libc6 on arm64, which is
# what the target system calls them.
if(NOT CPACK_EARNINGS_STATIC)
    find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
    if(NOT DPKG_SHLIBDEPS)
        message(FATAL_ERROR "dpkg-shlibdeps, from dpkg-dev, is needed to find what the .deb of a "
            "dynamically linked earnings depends on")
    endif()
    set(architecture "${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}")
    set(work "${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps")
    file(WRITE "${work}/debian/control"
        "Source: earnings\n\nPackage: earnings\nArchitecture: ${architecture}\n")
    list(TRANSFORM CPACK_EARNINGS_LIBRARY_DIRS PREPEND -l OUTPUT_VARIABLE library_dirs)
    execute_process(COMMAND "${DPKG_SHLIBDEPS}" -O ${library_dirs} "${program}"
        WORKING_DIRECTORY "${work}" OUTPUT_VARIABLE found ERROR_VARIABLE error
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT found MATCHES "shlibs:Depends=([^\n]+)")
        message(FATAL_ERROR "dpkg-shlibdeps cannot tell what ${program} depends on:\n${error}")
    endif()
    string(REGEX REPLACE "-${architecture}-cross|:${architecture}" "" depends "${CMAKE_MATCH_1}")

    # A cross compiler's libstdc++6 has no symbols file, and dpkg-shlibdeps names it without a
    # version. The least version is then the one that brought in the newest of the symbol
    # versions the program needs, as GLIBCXX_3.4.29 came with 11, in the host's symbols file of
    # the same package: a symbol version names the same interface on every architecture.
    find_program(EARNINGS_READELF readelf)
    find_program(EARNINGS_DPKG_QUERY dpkg-query)
    if(NOT EARNINGS_READELF OR NOT EARNINGS_DPKG_QUERY)
        message(FATAL_ERROR "readelf, from binutils, and dpkg-query are needed to find the "
            "versions that the .deb of a dynamically linked earnings depends on")
    endif()
    execute_process(COMMAND "${EARNINGS_READELF}" --version-info --wide "${program}"
        OUTPUT_VARIABLE versions COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "Name: [^ \n]+  Flags" needed "${versions}")
    list(TRANSFORM needed REPLACE "^Name: ([^ ]+)  Flags$" "\\1")
    string(REPLACE ", " ";" depends "${depends}")
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
    foreach(dependency IN LISTS depends)
        set(symbols "")
        if(dependency MATCHES "^[a-z0-9.+-]+$")
            execute_process(COMMAND "${EARNINGS_DPKG_QUERY}" --control-path ${dependency} symbols
                OUTPUT_VARIABLE symbols OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
            string(REGEX REPLACE "\n.*" "" symbols "${symbols}")
        endif()
        if(symbols AND EXISTS "${symbols}")
            file(STRINGS "${symbols}" nodes REGEX "^ [A-Z][^ @]*@[^ ]+ [^ ]+$")
            set(least "")
            foreach(line IN LISTS nodes)
                string(REGEX MATCH "^ ([^ @]+)@([^ ]+) ([^ ]+)$" _ "${line}")
                list(FIND needed "${CMAKE_MATCH_1}" at) # IN_LIST, which cpack has no policy for
                if(CMAKE_MATCH_1 STREQUAL CMAKE_MATCH_2 AND at GREATER -1)
                    set(since "${CMAKE_MATCH_3}")
                    execute_process(COMMAND dpkg --compare-versions "${since}" gt "${least}"
                        RESULT_VARIABLE older)
                    if(least STREQUAL "" OR older EQUAL 0)
                        set(least "${since}")
                    endif()
                endif()
            endforeach()
            if(least)
                string(APPEND dependency " (>= ${least})")
            endif()
        endif()
        list(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS "${dependency}")
    endforeach()
    string(REPLACE ";" ", " CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_DEBIAN_PACKAGE_DEPENDS}")
endif()

# Debian wants a copyright file and a changelog in its own formats, the changelog compressed, in
# place of the licence as installed.
set(docdir "${root}/${CPACK_EARNINGS_DOCDIR}")
macro(add_file path text)
    file(WRITE "${path}" "${text}")
    file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endmacro()

# The copyright file, in Debian's machine-readable format, from LICENSE: its copyright line, then
# the permission notice with each line indented and each blank line a lone period.
file(READ "${source}/LICENSE" licence)
if(NOT licence MATCHES "\nCopyright \\(c\\) ([^\n]+)\n+(.*[^\n])\n*$")
    message(FATAL_ERROR "LICENSE has no copyright line followed by the notice")
endif()
set(holders "${CMAKE_MATCH_1}")
string(REPLACE "\n\n" "\n.\n" notice "\n${CMAKE_MATCH_2}")
string(REPLACE "\n" "\n " notice "${notice}")
file(REMOVE "${docdir}/LICENSE")
add_file("${docdir}/copyright" "\
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: earnings

Files: *
Copyright: ${holders}
License: Expat${notice}
")

# The changelog, in Debian's format, from this version's entry in CHANGELOG.md: its bullets become
# Debian's asterisks and every line is indented, under a heading and above a signature that
# Debian's format sets, dated as the package is.
earnings_utc($ENV{SOURCE_DATE_EPOCH} "%a, %d %b %Y %H:%M:%S +0000" date)
string(REPLACE "\n- " "\n* " entry "\n${entry}")
string(REGEX REPLACE "\n([^\n])" "\n  \\1" entry "${entry}")
add_file("${docdir}/changelog" "\
earnings (${version}) unstable; urgency=medium
${entry}

 -- ${CPACK_DEBIAN_PACKAGE_MAINTAINER}  ${date}
")
execute_process(COMMAND "${GZIP}" -n -9 "${docdir}/changelog" COMMAND_ERROR_IS_FATAL ANY)

# Lintian takes any static program for a mistake; this one is static on purpose, for its start-up.
# A static PIE it takes for a shared library that names none of the libraries it needs.
if(CPACK_EARNINGS_STATIC)
    if(CPACK_EARNINGS_PIE)
        set(tag shared-library-lacks-prerequisites)
    else()
        set(tag statically-linked-binary)
    endif()
    set(overrides "${root}/share/lintian/overrides")
    file(MAKE_DIRECTORY "${overrides}")
    add_file("${overrides}/earnings" "\
# Linked statically on purpose: a run is all start-up, and a static link saves it the dynamic
# loader's work, which is most of a run.
earnings: ${tag} [usr/bin/earnings]
")
endif()
