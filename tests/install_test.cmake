# SPDX-License-Identifier: MIT
# Installs the build, stripped, into a fresh prefix, checks what lands there and that the program
# runs, then removes the files as the install manifest lists them, as the README does, and checks
# that nothing is left. The install is of the default component, which is all there is, so that
# its manifest is install_manifest_Unspecified.txt: install_manifest.txt stays the one from the
# last install made by hand.
include("${SETTINGS}")
set(prefix "${BUILD_DIR}/tests/install-test")
if(WINDOWS)
    set(program earnings.exe)
    set(installed ${program} ${WINDOWS_MANUAL} LICENSE.txt)
else()
    set(program bin/earnings)
    set(installed ${program} share/man/man1/earnings.1 share/doc/earnings/LICENSE)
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
if(READELF)
    execute_process(COMMAND "${READELF}" --section-headers --wide "${prefix}/${program}"
        OUTPUT_VARIABLE sections COMMAND_ERROR_IS_FATAL ANY)
    if(sections MATCHES "\\.symtab")
        message(FATAL_ERROR "cmake --install --strip left the symbol table in ${program}")
    endif()
endif()

execute_process(COMMAND ${EMULATOR} "${prefix}/${program}" INPUT_FILE "${ANSWERS}"
    OUTPUT_VARIABLE out RESULT_VARIABLE status)
file(READ "${EXPECTED}" expected)
# A Windows program's lines end in CR LF.
string(REPLACE "\r" "" out "${out}")
if(NOT status EQUAL 0 OR NOT out STREQUAL expected)
    message(FATAL_ERROR "the installed program wrote \"${out}\" and exited ${status}, "
        "not \"${expected}\" and 0")
endif()

file(STRINGS "${BUILD_DIR}/install_manifest_Unspecified.txt" listed)
file(REMOVE ${listed})
file(GLOB_RECURSE left RELATIVE "${prefix}" "${prefix}/*")
if(left)
    message(FATAL_ERROR "removing the files that the install manifest lists left ${left}")
endif()
