# SPDX-License-Identifier: MIT
# What the hooks that lay out a package's staging directory, cpack_deb.cmake and cpack_rpm.cmake,
# both do first, for the generator they are run for: refuse a package that configure found no
# place for (CPACK_EARNINGS_NO_DEB, CPACK_EARNINGS_NO_RPM), or whose changelog is missing; set
# root, program, source, version and entry for the rest of the hook; compress the manual page, as
# Debian and Fedora want it, gzip -n leaving its name and time out; and strip the compiler's notes
# from the program, of no use to anyone who installs it, as both distributions' own packaging
# tools do.

string(TOLOWER ".${CPACK_GENERATOR}" package)
if(CPACK_EARNINGS_NO_${CPACK_GENERATOR})
    message(FATAL_ERROR "earnings: no ${package} for this build: "
        "${CPACK_EARNINGS_NO_${CPACK_GENERATOR}}")
endif()

set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(program "${root}/${CPACK_EARNINGS_BINDIR}/earnings")
set(source "${CPACK_EARNINGS_SOURCE_DIR}")
set(version "${CPACK_PACKAGE_VERSION}")
include("${source}/cmake/packaging/changelog.cmake")
# The changelog's entry, from cpack_project.cmake.
set(entry "${CPACK_EARNINGS_ENTRY}")
if(entry STREQUAL "")
    message(FATAL_ERROR "earnings: no ${package}: CHANGELOG.md's newest entry is neither "
        "\"## ${CPACK_EARNINGS_PROJECT_VERSION} - YYYY-MM-DD\", for project()'s version, nor "
        "\"## Unreleased\"")
endif()

find_program(GZIP gzip)
if(NOT GZIP)
    message(FATAL_ERROR "earnings: gzip is needed to compress the manual page in the ${package}")
endif()
execute_process(COMMAND "${GZIP}" -n -9 "${root}/${CPACK_EARNINGS_MANDIR}/man1/earnings.1"
    COMMAND_ERROR_IS_FATAL ANY)
if(CPACK_EARNINGS_STRIP)
    execute_process(COMMAND "${CPACK_EARNINGS_STRIP}" --remove-section=.comment "${program}"
        COMMAND_ERROR_IS_FATAL ANY)
endif()
