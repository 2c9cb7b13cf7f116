# SPDX-License-Identifier: MIT
# Run by cpack once it has installed the project into a package's staging directory, before it
# makes the package: lays the RPM package out as Fedora expects. What the program depends on is
# rpmbuild's own finding.

if(NOT CPACK_GENERATOR STREQUAL "RPM")
    return()
endif()
include("${CPACK_EARNINGS_SOURCE_DIR}/cmake/packaging/cpack_staging.cmake")

# The licence goes where %license puts a package's licence, in a folder of the package's own
# under licenses; the folder of its documentation is left empty, and goes.
set(licenses "${root}/${CPACK_EARNINGS_DATAROOTDIR}/licenses/earnings")
file(MAKE_DIRECTORY "${licenses}")
file(RENAME "${root}/${CPACK_EARNINGS_DOCDIR}/LICENSE" "${licenses}/LICENSE")
file(GLOB documents "${root}/${CPACK_EARNINGS_DOCDIR}/*")
if(documents)
    message(FATAL_ERROR "earnings: the .rpm has no place for ${documents}")
endif()
file(REMOVE_RECURSE "${root}/${CPACK_EARNINGS_DOCDIR}")

# The changelog, from this version's entry in CHANGELOG.md (cmake/packaging/changelog.cmake): a
# heading with the package's date, the packager and the version and release, then the entry, each
# paragraph an item that starts with a dash and goes on indented. A % would start a macro.
earnings_utc($ENV{SOURCE_DATE_EPOCH} "%a %b %d %Y" date)
string(REGEX REPLACE "\n([^- \n])" "\n  \\1" entry "\n\n${entry}")
string(REPLACE "\n\n  " "\n\n- " entry "${entry}")
string(REGEX REPLACE "\n\n+" "\n" entry "${entry}")
string(REPLACE "%" "%%" entry "${entry}")
set(CPACK_RPM_CHANGELOG_FILE "${CPACK_TOPLEVEL_DIRECTORY}/changelog")
file(WRITE "${CPACK_RPM_CHANGELOG_FILE}" "\
* ${date} ${CPACK_PACKAGE_CONTACT} - ${version}-${CPACK_RPM_PACKAGE_RELEASE}${entry}
")

# rpmbuild brings only times later than SOURCE_DATE_EPOCH down to it, and a file that the install
# copies keeps its time in the sources, earlier in a checkout older than its last commit: every
# file and folder takes the package's time. touch -t reads the time in the local zone.
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${root}/*")
earnings_utc($ENV{SOURCE_DATE_EPOCH} "%Y%m%d%H%M.%S" stamp)
execute_process(COMMAND "${CMAKE_COMMAND}" -E env TZ=UTC touch -h -t ${stamp} ${entries}
    COMMAND_ERROR_IS_FATAL ANY)
