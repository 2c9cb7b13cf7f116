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
# Without git, the date of the entry, as days since 1970 by the proleptic Gregorian calendar; a
# date command that can read one is not on every system.
if(NOT epoch)
    file(READ "${source}/CHANGELOG.md" changes)
    string(REPLACE "." "\\." version_pattern "${CPACK_PACKAGE_VERSION}")
    set(heading "\n## ${version_pattern} - ([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\n")
    if(NOT changes MATCHES "${heading}")
        message(NOTICE "earnings: the sources are not a git checkout, and CHANGELOG.md has no "
            "entry \"## ${CPACK_PACKAGE_VERSION} - YYYY-MM-DD\": the packages take the time of "
            "this run, unless SOURCE_DATE_EPOCH sets one")
        return()
    endif()
    # Counted from 1 March of year 0, so that a leap day ends its year.
    math(EXPR year "${CMAKE_MATCH_1}")
    math(EXPR month "${CMAKE_MATCH_2}")
    math(EXPR day "${CMAKE_MATCH_3}")
    if(month LESS_EQUAL 2)
        math(EXPR year "${year} - 1")
        math(EXPR month "${month} + 12")
    endif()
    math(EXPR days "365 * ${year} + ${year} / 4 - ${year} / 100 + ${year} / 400
        + (153 * (${month} - 3) + 2) / 5 + ${day} - 1 - 719468")
    math(EXPR epoch "${days} * 86400")
endif()
set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
