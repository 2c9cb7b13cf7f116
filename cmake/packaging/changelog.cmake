# SPDX-License-Identifier: MIT
# The commit the sources are and the release that CHANGELOG.md tells of, for configure, the
# scripts cpack runs, `package_source` and the tests: the packages' time, version and changelog.
#
# earnings_commit(<source dir> <epoch variable> <hash variable> <why variable>) sets the first to
# the commit's time, in seconds since 1970, and the second to its hash's first seven digits. Git
# reads them in a checkout, whoever owns it (git refuses another user's checkout unless told that
# it is safe), and `git archive` writes them into commit.txt beside this file in a source package
# (.gitattributes). Where neither can, the time is CHANGELOG.md's, the hash is empty, and the third
# says why; it is empty otherwise.
#
# earnings_release(<source dir> <project version> <epoch> <hash> <version variable>
# <entry variable>) reads CHANGELOG.md's newest entry. Where it is "## <project version> -
# YYYY-MM-DD", the release, the packages' version is the project's; where it is "## Unreleased",
# the changes since, the version is the project's followed by "+git", the commit's day and its
# hash, as 1.0.0+git20270102.1a2b3c4, which dpkg and rpm both sort after the release and before
# the next one. The entry is its text, up to the next heading, or empty where the newest entry is
# neither.
#
# earnings_package_version(<source dir> <project version> <version variable>) sets the packages'
# version, from the two above.
#
# earnings_utc(<epoch> <format> <variable>) sets <variable> to that time in UTC as
# string(TIMESTAMP) formats it, whose names of days and months are English whatever the locale,
# where `date -d`, which would read one, is not on every system.

function(earnings_commit source epoch_variable hash_variable why_variable)
    set(epoch "")
    set(why "")
    if(NOT EXISTS "${source}/.git")
        set(why "the sources are not a git checkout")
    else()
        find_program(GIT_EXECUTABLE git)
        if(NOT GIT_EXECUTABLE)
            set(why "git is not installed")
        else()
            execute_process(COMMAND "${GIT_EXECUTABLE}" -c "safe.directory=${source}"
                -C "${source}" log -1 --format=%ct.%H HEAD
                OUTPUT_VARIABLE commit ERROR_VARIABLE error RESULT_VARIABLE status
                OUTPUT_STRIP_TRAILING_WHITESPACE)
            if(status EQUAL 0 AND commit MATCHES "^([0-9]+)\\.([0-9a-f]+)$")
                set(epoch "${CMAKE_MATCH_1}")
                string(SUBSTRING "${CMAKE_MATCH_2}" 0 7 hash)
            else()
                string(REGEX REPLACE "\n.*" "" error "${error}")
                set(why "git cannot read the sources' last commit (${error})")
            endif()
        endif()
    endif()
    if(NOT epoch)
        file(READ "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/commit.txt" commit)
        if(commit MATCHES "^([0-9]+)\\.([0-9a-f]+)\n$")
            set(epoch "${CMAKE_MATCH_1}")
            string(SUBSTRING "${CMAKE_MATCH_2}" 0 7 hash)
            set(why "")
        else()
            file(TIMESTAMP "${source}/CHANGELOG.md" epoch "%s" UTC)
            set(hash "")
            string(APPEND why ", and the sources are not a source package that `git archive` made")
        endif()
    endif()
    set(${epoch_variable} "${epoch}" PARENT_SCOPE)
    set(${hash_variable} "${hash}" PARENT_SCOPE)
    set(${why_variable} "${why}" PARENT_SCOPE)
endfunction()

function(earnings_release source project_version epoch hash version_variable entry_variable)
    set(${version_variable} "${project_version}" PARENT_SCOPE)
    set(${entry_variable} "" PARENT_SCOPE)
    file(READ "${source}/CHANGELOG.md" changes)
    if(NOT changes MATCHES "\n## ([^\n]*)\n+")
        return()
    endif()
    set(whole "${CMAKE_MATCH_0}")
    set(heading "${CMAKE_MATCH_1}")
    string(REPLACE "." "\\." release "${project_version}")
    set(version "${project_version}")
    if(heading STREQUAL "Unreleased")
        earnings_utc(${epoch} "%Y%m%d" day)
        set(version "${project_version}+git${day}")
        if(hash)
            string(APPEND version ".${hash}")
        endif()
    elseif(NOT heading MATCHES "^${release} - [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
        return()
    endif()
    string(FIND "${changes}" "${whole}" start)
    string(LENGTH "${whole}" length)
    math(EXPR start "${start} + ${length}")
    string(SUBSTRING "${changes}" ${start} -1 entry)
    string(FIND "${entry}" "\n## " end)
    string(SUBSTRING "${entry}" 0 ${end} entry)
    string(STRIP "${entry}" entry)
    set(${version_variable} "${version}" PARENT_SCOPE)
    set(${entry_variable} "${entry}" PARENT_SCOPE)
endfunction()

function(earnings_package_version source project_version version_variable)
    earnings_commit("${source}" epoch hash why)
    earnings_release("${source}" "${project_version}" "${epoch}" "${hash}" version entry)
    set(${version_variable} "${version}" PARENT_SCOPE)
endfunction()

function(earnings_utc epoch format variable)
    set(had "$ENV{SOURCE_DATE_EPOCH}")
    set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
    string(TIMESTAMP text "${format}" UTC)
    if(had STREQUAL "")
        unset(ENV{SOURCE_DATE_EPOCH}) # not set to nothing, which the programs it runs would see
    else()
        set(ENV{SOURCE_DATE_EPOCH} "${had}")
    endif()
    set(${variable} "${text}" PARENT_SCOPE)
endfunction()
