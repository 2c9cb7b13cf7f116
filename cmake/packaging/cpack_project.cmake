# SPDX-License-Identifier: MIT
# Read by cpack before each generator (CPACK_PROJECT_CONFIG_FILE): sets SOURCE_DATE_EPOCH, where
# whoever runs cpack has not, to the time of the commit the sources are (changelog.cmake says how
# it is found), and the packages' version and changelog entry from CHANGELOG.md's newest entry.
# cpack then gives every file in an archive that time, the .deb's and the .rpm's headers too, and
# writes no other time into a package, so that two builds of the same commit, a checkout or its
# source package, make the same packages.

set(source "${CPACK_EARNINGS_SOURCE_DIR}")
include("${source}/cmake/packaging/changelog.cmake")
earnings_commit("${source}" epoch hash why)
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
endif()
earnings_release("${source}" "${CPACK_EARNINGS_PROJECT_VERSION}" "${epoch}" "${hash}"
    CPACK_PACKAGE_VERSION CPACK_EARNINGS_ENTRY)
set(CPACK_PACKAGE_FILE_NAME "earnings-${CPACK_PACKAGE_VERSION}-${CPACK_SYSTEM_NAME}")
