# SPDX-License-Identifier: MIT
# Read by cpack before each generator (CPACK_PROJECT_CONFIG_FILE): sets SOURCE_DATE_EPOCH, where
# whoever runs cpack has not, to the time of the commit the sources are, or where they are not a
# git checkout (an unpacked source package), to midnight UTC of the date of this version's entry
# in CHANGELOG.md. cpack then gives every file in an archive that time, the .deb's and the
# .rpm's headers too, and writes no other time into a package, so that two builds of the same
# sources make the same packages.

if(DEFINED ENV{SOURCE_DATE_EPOCH})
    return()
endif()
set(source "${CPACK_EARNINGS_SOURCE_DIR}")
set(epoch "")
if(CPACK_EARNINGS_GIT AND EXISTS "${source}/.git")
    execute_process(COMMAND "${CPACK_EARNINGS_GIT}" -C "${source}" log -1 --format=%ct HEAD
        OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status ERROR_QUIET)
    if(NOT status EQUAL 0)
        set(epoch "")
    endif()
endif()
if(NOT epoch)
    include("${source}/cmake/packaging/changelog.cmake")
    earnings_release("${source}" "${CPACK_PACKAGE_VERSION}" entry epoch)
    if(NOT epoch)
        message(NOTICE "earnings: the sources are not a git checkout, and CHANGELOG.md has no "
            "entry \"## ${CPACK_PACKAGE_VERSION} - YYYY-MM-DD\": the packages take the time of "
            "this run, unless SOURCE_DATE_EPOCH sets one")
        return()
    endif()
endif()
set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
