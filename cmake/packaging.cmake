# SPDX-License-Identifier: MIT
# Packages of what `cmake --install` installs: `cpack` in the build tree makes a .tar.gz (a .zip on
# Windows) and, where the target is one of Debian's architectures and dpkg is found, a Debian
# package; `package_source` makes the source package. Needs EARNINGS_LINKS_STATICALLY and
# EARNINGS_LINKS_PIE from earnings_link_options(). Sets EARNINGS_DEB_ARCHITECTURE to the .deb's
# architecture, or empty where no .deb is made.

set(EARNINGS_PACKAGE_MAINTAINER "the earnings authors <earnings@example.org>" CACHE STRING
    "Maintainer named in the Debian package, as \"Name <address>\"")

set(CPACK_PACKAGE_VENDOR "the earnings authors")
set(CPACK_PACKAGE_CONTACT "${EARNINGS_PACKAGE_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)
# The packages land in the build tree, wherever cpack is run from, unless cpack -B says otherwise.
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}")
# Directories in the packages are 0755 whatever the umask of whoever runs cpack.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# cpack installs the default component, which is all there is, rather than everything: an install
# of everything writes the build tree's install_manifest.txt, and the manifest is to list what the
# last `cmake --install` put in place, for whoever removes it.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};Unspecified;/")

# The target as the compiler names it, such as x86_64-linux-gnu, in the tarball's name, so that
# the tarballs of two targets can share a folder.
set(EARNINGS_DEB_ARCHITECTURE "")
if(WIN32)
    set(CPACK_GENERATOR ZIP) # earnings-<version>-win64.zip, or -win32.zip
    set(CPACK_EARNINGS_NO_DEB "the program is built for Windows")
else()
    set(CPACK_GENERATOR TGZ)
    set(triple "${CMAKE_LIBRARY_ARCHITECTURE}")
    if(NOT triple AND CMAKE_CXX_COMPILER_TARGET)
        set(triple "${CMAKE_CXX_COMPILER_TARGET}")
    elseif(NOT triple)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine OUTPUT_VARIABLE triple
            OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
    if(triple)
        set(CPACK_SYSTEM_NAME "${triple}")
    else()
        set(CPACK_SYSTEM_NAME "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}")
    endif()

    # The .deb's architecture is the target's, as dpkg-architecture names it; cpack's own choice
    # would be the host's.
    find_program(EARNINGS_DPKG dpkg)
    find_program(EARNINGS_DPKG_ARCHITECTURE dpkg-architecture)
    mark_as_advanced(EARNINGS_DPKG EARNINGS_DPKG_ARCHITECTURE)
    set(no_deb "")
    if(NOT EARNINGS_DPKG)
        set(no_deb "dpkg is not installed")
    elseif(CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
        set(EARNINGS_DEB_ARCHITECTURE "${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}")
    elseif(NOT EARNINGS_DPKG_ARCHITECTURE)
        set(no_deb "dpkg-architecture, from dpkg-dev, is not installed")
    elseif(triple)
        execute_process(COMMAND ${EARNINGS_DPKG_ARCHITECTURE} -t ${triple} -qDEB_HOST_ARCH
            OUTPUT_VARIABLE EARNINGS_DEB_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
    if(NOT no_deb AND NOT EARNINGS_DEB_ARCHITECTURE)
        string(CONCAT no_deb "Debian has no architecture for ${CPACK_SYSTEM_NAME} "
            "(CPACK_DEBIAN_PACKAGE_ARCHITECTURE names one)")
    endif()
    if(no_deb)
        if(EARNINGS_DPKG) # where no one would expect one, nothing need be said
            message(STATUS "earnings: cpack makes no .deb: ${no_deb}")
        endif()
    else()
        list(APPEND CPACK_GENERATOR DEB)
        set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${EARNINGS_DEB_ARCHITECTURE}")
    endif()
    # For cpack_deb.cmake, which refuses a .deb that `cpack -G DEB` asks for all the same.
    set(CPACK_EARNINGS_NO_DEB "${no_deb}")
    unset(no_deb)
    unset(triple)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${EARNINGS_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The summary heads the Debian description, above the rest.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "\
earnings asks how many hours were worked and how much is paid per hour,
reads the two answers from standard input, and prints the amount earned.
It answers a person at a terminal and a script alike: an answer that is
missing or is not a number ends it with one line on standard error and
exit status 1.")

# Once cpack has installed the project into the .deb's staging directory, cpack_deb.cmake lays it
# out as Debian expects, with what it needs to know from here.
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/cpack_deb.cmake")
set(CPACK_EARNINGS_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
set(CPACK_EARNINGS_BINDIR "${CMAKE_INSTALL_BINDIR}")
set(CPACK_EARNINGS_MANDIR "${CMAKE_INSTALL_MANDIR}")
set(CPACK_EARNINGS_DOCDIR "${CMAKE_INSTALL_DOCDIR}")
set(CPACK_EARNINGS_STATIC "${EARNINGS_LINKS_STATICALLY}")
set(CPACK_EARNINGS_PIE "${EARNINGS_LINKS_PIE}")
set(CPACK_EARNINGS_STRIP "${CMAKE_STRIP}")
# A cross build's libraries are the cross compiler's, wherever it links them from.
if(CMAKE_CROSSCOMPILING)
    set(CPACK_EARNINGS_LIBRARY_DIRS "${CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES}")
endif()

# The source package is the last commit, as `git archive` gives it, under one top directory. This
# target takes the place of cpack's own, which would pack the build trees in the source tree too.
set(CPACK_SOURCE_OUTPUT_CONFIG_FILE "${PROJECT_BINARY_DIR}/CMakeFiles/CPackSourceConfig.cmake")
include(CPack)
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS "${PROJECT_SOURCE_DIR}/.git")
    add_custom_target(package_source
        COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} archive --format=tar.gz
            --prefix=earnings-${PROJECT_VERSION}/
            --output=${PROJECT_BINARY_DIR}/earnings-${PROJECT_VERSION}.tar.gz HEAD
        COMMENT "earnings-${PROJECT_VERSION}.tar.gz, from the last commit"
        VERBATIM)
endif()
