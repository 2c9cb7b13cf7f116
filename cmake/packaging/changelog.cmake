# SPDX-License-Identifier: MIT
# The release that CHANGELOG.md tells of, for the scripts cpack runs: the packages' changelogs and,
# where there is no commit to date them by, their time.
#
# earnings_release(<source dir> <version> <entry variable> <epoch variable>) sets the first to the
# text of the entry "## <version> - YYYY-MM-DD", up to the next heading, and the second to
# midnight UTC of its date, in seconds since 1970; both to nothing where there is no such entry.
#
# earnings_utc(<epoch> <format> <variable>) sets <variable> to that time in UTC as
# string(TIMESTAMP) formats it, whose names of days and months are English whatever the locale,
# where `date -d`, which would read one, is not on every system.

function(earnings_release source version entry_variable epoch_variable)
    set(${entry_variable} "" PARENT_SCOPE)
    set(${epoch_variable} "" PARENT_SCOPE)
    file(READ "${source}/CHANGELOG.md" changes)
    string(REPLACE "." "\\." version_pattern "${version}")
    set(heading "\n## ${version_pattern} - ([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\n+")
    if(NOT changes MATCHES "${heading}")
        return()
    endif()
    # Days since 1970 by the proleptic Gregorian calendar, counted from 1 March of year 0, so
    # that a leap day ends its year.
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

    string(FIND "${changes}" "${CMAKE_MATCH_0}" start)
    string(LENGTH "${CMAKE_MATCH_0}" length)
    math(EXPR start "${start} + ${length}")
    string(SUBSTRING "${changes}" ${start} -1 entry)
    string(FIND "${entry}" "\n## " end)
    string(SUBSTRING "${entry}" 0 ${end} entry)
    string(STRIP "${entry}" entry)
    set(${entry_variable} "${entry}" PARENT_SCOPE)
    set(${epoch_variable} "${epoch}" PARENT_SCOPE)
endfunction()

function(earnings_utc epoch format variable)
    set(had "$ENV{SOURCE_DATE_EPOCH}")
    set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
    string(TIMESTAMP text "${format}" UTC)
    set(ENV{SOURCE_DATE_EPOCH} "${had}")
    set(${variable} "${text}" PARENT_SCOPE)
endfunction()
