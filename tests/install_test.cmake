# SPDX-License-Identifier: MIT
# Installs the build in BUILD_DIR, stripped, into PREFIX, emptied first, checks what lands there
# and that the program runs, then uninstalls it and checks that every file is gone.
# On Windows, WINDOWS is true and the install is one folder, whose manual is WINDOWS_MANUAL: plain
# text, or the page's source where groff was not found. EMULATOR
# runs the program where it is not this system's, its words joined by "|".
if(WINDOWS)
    set(program earnings.exe)
    set(installed ${program} ${WINDOWS_MANUAL} LICENSE.txt)
else()
    set(program bin/earnings)
    set(installed ${program} share/man/man1/earnings.1 share/doc/earnings/LICENSE)
endif()
string(REPLACE "|" ";" emulator "${EMULATOR}")
include("${CMAKE_CURRENT_LIST_DIR}/expected_output.cmake")

# Each install rewrites the build tree's manifest, which uninstall reads: an install made by hand
# from this tree must still be the one that uninstall removes once the test is done.
set(manifest "${BUILD_DIR}/install_manifest.txt")
if(EXISTS "${manifest}")
    file(RENAME "${manifest}" "${manifest}.before-test")
endif()
macro(fail text)
    if(EXISTS "${manifest}.before-test")
        file(RENAME "${manifest}.before-test" "${manifest}")
    endif()
    message(FATAL_ERROR "${text}")
endmacro()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" --strip
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    fail("cmake --install --strip failed:\n${out}${err}")
endif()
# A strip that fails only says so: the install goes on and exits 0.
if(NOT err STREQUAL "")
    fail("cmake --install --strip wrote to standard error:\n${err}")
endif()
foreach(path IN LISTS installed)
    if(NOT EXISTS "${PREFIX}/${path}")
        fail("cmake --install did not give ${path}")
    endif()
endforeach()
if(READELF)
    execute_process(COMMAND "${READELF}" --section-headers --wide "${PREFIX}/${program}"
        OUTPUT_VARIABLE sections RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        fail("readelf cannot read the installed ${program}")
    elseif(sections MATCHES "\\.symtab")
        fail("cmake --install --strip left the symbol table in ${program}")
    endif()
endif()

execute_process(COMMAND ${emulator} "${PREFIX}/${program}"
    INPUT_FILE "${CMAKE_CURRENT_LIST_DIR}/answers.txt" OUTPUT_VARIABLE out RESULT_VARIABLE status)
# A Windows program's line ends in CR LF, whatever CMake makes of it.
string(REPLACE "\r" "" out "${out}")
if(NOT status EQUAL 0 OR NOT out STREQUAL expected_output)
    fail("the installed program wrote \"${out}\" and exited ${status}, "
        "not \"${expected_output}\" and 0")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target uninstall
    OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    fail("the uninstall target failed:\n${out}")
endif()
# Windows installs to the top of the prefix, ".", which the manifest names as it is.
string(REPLACE "/./" "/" out "${out}")
foreach(path IN LISTS installed)
    if(EXISTS "${PREFIX}/${path}")
        fail("uninstall left ${path}")
    endif()
    string(FIND "${out}" "Removing: ${PREFIX}/${path}\n" at)
    if(at EQUAL -1)
        fail("uninstall did not name ${path}:\n${out}")
    endif()
endforeach()
# The program's own documentation directory goes with its last file.
if(EXISTS "${PREFIX}/share/doc/earnings")
    fail("uninstall left share/doc/earnings")
endif()

if(EXISTS "${manifest}.before-test")
    file(RENAME "${manifest}.before-test" "${manifest}")
endif()
