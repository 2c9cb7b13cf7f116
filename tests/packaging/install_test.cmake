# SPDX-License-Identifier: MIT
# Installs the build, stripped, into a fresh prefix whose name has a space and a letter outside
# ASCII, checks what lands there, that the install manifest lists it and that the program runs,
# then removes the files with the command that README.md's "Installing" section gives, as it
# stands there, and checks that nothing is left. It installs the default component, as cpack does
# (cmake/packaging/packaging.cmake says why), whose manifest is install_manifest_Unspecified.txt.
include("${SETTINGS}")
include("${CMAKE_CURRENT_LIST_DIR}/../common.cmake")
set(prefix "${BUILD_DIR}/tests/install test-ü")
if(WINDOWS)
    set(program earnings.exe)
    set(installed ${program} ${WINDOWS_MANUAL} LICENSE.txt)
else()
    set(program bin/earnings)
    set(installed ${program} ${MANDIR}/man1/earnings.1 ${DOCDIR}/LICENSE)
endif()

file(REMOVE_RECURSE "${prefix}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}" --strip
        --component Unspecified
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install --strip failed:\n${out}${err}")
endif()
# A strip that fails only says so: the install goes on and exits 0.
if(NOT err STREQUAL "")
    message(FATAL_ERROR "cmake --install --strip wrote to standard error:\n${err}")
endif()
foreach(path IN LISTS installed)
    if(NOT EXISTS "${prefix}/${path}")
        message(FATAL_ERROR "cmake --install did not give ${path}")
    endif()
endforeach()
earnings_expect_stripped("${prefix}/${program}")
earnings_expect_answers("${prefix}/${program}" "the installed program")

# The manifest has one path a line, and no line end after the last; a file installed to the
# prefix itself, as on Windows, is listed under "prefix/./".
set(manifest "${BUILD_DIR}/install_manifest_Unspecified.txt")
file(STRINGS "${manifest}" listed ENCODING UTF-8)
set(normal "")
foreach(path IN LISTS listed)
    cmake_path(SET path NORMALIZE "${path}")
    list(APPEND normal "${path}")
endforeach()
list(TRANSFORM installed PREPEND "${prefix}/" OUTPUT_VARIABLE expected)
list(SORT normal)
list(SORT expected)
if(NOT normal STREQUAL expected)
    message(FATAL_ERROR "the install manifest lists\n  ${normal}\nnot\n  ${expected}")
endif()

# The README's command, a code span that reads build/install_manifest.txt, is run in a folder of
# its own that holds build/ with this install's manifest, to which are added files whose names a
# command that splits its input at blanks, reads quotes or takes a leading dash for an option
# would get wrong. A span wrapped over two lines of the README is one command with a space.
file(READ "${SOURCE_DIR}/README.md" readme)
string(FIND "${readme}" "\n## Installing\n" start)
if(start LESS 0)
    message(FATAL_ERROR "README.md has no section \"## Installing\"")
endif()
math(EXPR start "${start} + 1")
string(SUBSTRING "${readme}" ${start} -1 section)
string(FIND "${section}" "\n## " end) # the next section's heading, if any
string(SUBSTRING "${section}" 0 ${end} section)
string(ASCII 1 semicolon) # stands for a semicolon of the command, which a list would split at
string(REPLACE ";" "${semicolon}" section "${section}")
string(REGEX MATCHALL "`[^`]*build/install_manifest\\.txt[^`]*`" commands "${section}")
list(LENGTH commands count)
string(REPLACE "${semicolon}" ";" remove "${commands}")
if(NOT count EQUAL 1)
    message(FATAL_ERROR "README.md's \"Installing\" section has ${count} commands that read "
        "build/install_manifest.txt, not one that removes what it lists: ${remove}")
endif()
string(REGEX REPLACE "^`|`$" "" remove "${remove}")
string(REPLACE "\n" " " remove "${remove}")

if(NOT SH AND NOT CMAKE_HOST_UNIX)
    message("install: no POSIX shell (sh) to run README.md's `${remove}` with; "
        "the files are removed here instead")
    file(REMOVE ${listed})
elseif(NOT SH)
    message(FATAL_ERROR "no POSIX shell (sh) was found to run README.md's `${remove}` with")
else()
    set(run "${BUILD_DIR}/tests/install-test-removal")
    file(REMOVE_RECURSE "${run}")
    set(odd "-dash" "it's" "ü")
    if(NOT CMAKE_HOST_WIN32) # where a file name may hold a double quote
        list(APPEND odd "say \"so\"")
    endif()
    file(READ "${manifest}" lines)
    foreach(name IN LISTS odd)
        file(WRITE "${run}/${name}" "")
        string(APPEND lines "\n${name}")
    endforeach()
    file(WRITE "${run}/build/install_manifest.txt" "${lines}")
    execute_process(COMMAND "${SH}" -c "${remove}" WORKING_DIRECTORY "${run}"
        OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status TIMEOUT 60)
    if(NOT status EQUAL 0 OR NOT out STREQUAL "" OR NOT err STREQUAL "")
        message(FATAL_ERROR "README.md's `${remove}` exited ${status} and wrote \"${out}${err}\"")
    endif()
    foreach(name IN LISTS odd)
        if(EXISTS "${run}/${name}")
            message(FATAL_ERROR
                "README.md's `${remove}` left \"${name}\", which the manifest lists")
        endif()
    endforeach()
endif()
file(GLOB_RECURSE left RELATIVE "${prefix}" "${prefix}/*")
if(left)
    message(FATAL_ERROR "removing the files that the install manifest lists left ${left}")
endif()
