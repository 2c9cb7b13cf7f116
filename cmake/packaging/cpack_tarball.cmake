# SPDX-License-Identifier: MIT
# Run by cpack once it has made a package (CPACK_PACKAGE_FILES): makes the binary tarball anew,
# every file in it root's, as in the .deb and the .rpm. cpack's own names whoever ran it, so that
# the tarball built by one user differed from another's. GNU tar writes the staging directory
# again, in the order of the names, every time the package's.

if(NOT CPACK_GENERATOR STREQUAL "TGZ")
    return()
endif()
find_program(EARNINGS_TAR NAMES gtar tar)
if(NOT EARNINGS_TAR)
    message(FATAL_ERROR "earnings: GNU tar is needed to make the tarball")
endif()
get_filename_component(top "${CPACK_TEMPORARY_INSTALL_DIRECTORY}" NAME)
get_filename_component(folder "${CPACK_TEMPORARY_INSTALL_DIRECTORY}" DIRECTORY)
# The top folder, which cpack's tarball leaves out, is 0755 as the others are (cpack_modes.cmake).
file(CHMOD "${CPACK_TEMPORARY_INSTALL_DIRECTORY}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.tar\\.gz$")
        continue()
    endif()
    file(REMOVE "${package}")
    string(REGEX REPLACE "\\.gz$" "" tar "${package}")
    execute_process(COMMAND "${EARNINGS_TAR}" --create --file=${tar} --format=gnu --sort=name
        --owner=root:0 --group=root:0 --mtime=@$ENV{SOURCE_DATE_EPOCH} "${top}"
        WORKING_DIRECTORY "${folder}" COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND gzip -n -9 "${tar}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
