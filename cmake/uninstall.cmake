# SPDX-License-Identifier: MIT
# Removes the files that the last install from a build tree put in place, as its
# install_manifest.txt lists them, under $DESTDIR if that is set as it was for the install, and
# names each. Directories stay, since other programs' files may share them, but for the
# documentation directory named after the program, which is the program's alone. Run as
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

# share/doc/earnings, emptied above.
foreach(file IN LISTS files)
    get_filename_component(directory "$ENV{DESTDIR}${file}" DIRECTORY)
    get_filename_component(name "${directory}" NAME)
    get_filename_component(parent "${directory}" DIRECTORY)
    get_filename_component(parent "${parent}" NAME)
    if(name STREQUAL "earnings" AND parent STREQUAL "doc" AND IS_DIRECTORY "${directory}")
        file(GLOB left "${directory}/*")
        if(NOT left)
            message(STATUS "Removing: ${directory}")
            file(REMOVE_RECURSE "${directory}")
        endif()
    endif()
endforeach()
