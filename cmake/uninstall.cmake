# SPDX-License-Identifier: MIT
# Removes the files that the last install from a build tree put in place, as its
# install_manifest.txt lists them, under $DESTDIR if that is set as it was for the install, and
# names each. Directories stay, since other programs' files may share them. Run as
#   cmake --build <build tree> --target uninstall
# or, from the build tree, as cmake -P <source tree>/cmake/uninstall.cmake.
if(NOT DEFINED MANIFEST)
    set(MANIFEST "${CMAKE_CURRENT_BINARY_DIR}/install_manifest.txt")
endif()
if(NOT EXISTS "${MANIFEST}")
    message(FATAL_ERROR "${MANIFEST} does not exist: nothing has been installed from this tree")
endif()

file(STRINGS "${MANIFEST}" files)
foreach(file IN LISTS files)
    set(file "$ENV{DESTDIR}${file}")
    if(EXISTS "${file}" OR IS_SYMLINK "${file}")
        message(STATUS "Removing: ${file}")
        file(REMOVE "${file}")
        if(EXISTS "${file}" OR IS_SYMLINK "${file}")
            message(FATAL_ERROR "could not remove ${file}")
        endif()
    else()
        message(STATUS "Already gone: ${file}")
    endif()
endforeach()
