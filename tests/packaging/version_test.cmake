# SPDX-License-Identifier: MIT
# The packages' version and changelog entry from CHANGELOG.md's newest entry: a release's own, or
# past it the commit's day and hash, which dpkg and rpm both sort after the release and before
# the next, and after an earlier day's; and none where the newest entry is another version's.
include("${SETTINGS}")
include("${SOURCE_DIR}/cmake/packaging/changelog.cmake")
set(work "${BUILD_DIR}/tests/version-test")
file(REMOVE_RECURSE "${work}")
set(head "# Changelog\n\nWhat changed.\n\n")
set(release "## 1.0.0 - 2026-12-21\n\nThe first release.\n\n- It asks.\n")
set(unreleased "## Unreleased\n\n- It asks twice.\n  Or once.\n\n")
set(late 1798932600) # 2027-01-02 23:30 UTC, 2027-01-03 in much of the world

# Fails unless CHANGELOG.md `changes`, at project version `project`, with hash `hash`, gives the
# version `expected` and the entry `entry`.
function(expect changes project hash expected entry)
    file(WRITE "${work}/CHANGELOG.md" "${changes}")
    earnings_release("${work}" "${project}" ${late} "${hash}" version text)
    if(NOT version STREQUAL expected OR NOT text STREQUAL entry)
        message(FATAL_ERROR "CHANGELOG.md\n${changes}\nat ${project}, commit \"${hash}\", gives "
            "version \"${version}\" and entry\n${text}\nnot \"${expected}\" and\n${entry}")
    endif()
endfunction()
expect("${head}${release}" 1.0.0 1a2b3c4 1.0.0 "The first release.\n\n- It asks.")
expect("${head}${unreleased}${release}" 1.0.0 1a2b3c4 1.0.0+git20270102.1a2b3c4
    "- It asks twice.\n  Or once.")
expect("${head}${unreleased}${release}" 1.0.0 "" 1.0.0+git20270102 "- It asks twice.\n  Or once.")
# project() not raised with the release, or the dots of the version taken as any character.
expect("${head}## 1.1.0 - 2027-01-05\n\n- More.\n\n${release}" 1.0.0 1a2b3c4 1.0.0 "")
expect("${head}## 1x0x0 - 2026-12-21\n\n- Odd.\n" 1.0.0 1a2b3c4 1.0.0 "")
expect("${head}" 1.0.0 1a2b3c4 1.0.0 "")

# Each version sorts before the next, in dpkg's order and in rpm's, where they are installed.
set(order 1.0.0 1.0.0+git20270102.fffffff 1.0.0+git20270103.0000000 1.0.1 1.1.0)
find_program(DPKG dpkg)
find_program(RPM rpm)
list(LENGTH order count)
math(EXPR last "${count} - 2")
foreach(i RANGE ${last})
    math(EXPR j "${i} + 1")
    list(GET order ${i} lower)
    list(GET order ${j} higher)
    if(DPKG)
        execute_process(COMMAND "${DPKG}" --compare-versions ${lower} lt ${higher}
            RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "dpkg sorts ${lower} after ${higher}")
        endif()
    endif()
    if(RPM)
        execute_process(COMMAND "${RPM}" --eval "%{lua: print(rpm.vercmp('${lower}', '${higher}'))}"
            OUTPUT_VARIABLE sign OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
        if(NOT sign STREQUAL "-1")
            message(FATAL_ERROR "rpm sorts ${lower} against ${higher} as ${sign}")
        endif()
    endif()
endforeach()
