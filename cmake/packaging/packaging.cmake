# SPDX-License-Identifier: MIT
# Packages of what `cmake --install` installs: `cpack` in the build tree makes a .tar.gz (a .zip on
# Windows) and, where the target is one of Debian's architectures and dpkg is found, a Debian
# package, and where RPM names the target's architecture and rpmbuild is found, an RPM package;
# `package_source` makes the source package. All of them are the same whatever the folder, the
# time, the owner, the host, the file system, the umask, TZ and the locale of the build, and the
# same from a checkout and from its source package (cmake/packaging/cpack_project.cmake). Needs
# EARNINGS_LINKS_STATICALLY and EARNINGS_LINKS_PIE from earnings_link_options(). Sets
# EARNINGS_DEB_ARCHITECTURE and EARNINGS_RPM_ARCHITECTURE to the .deb's and the .rpm's
# architectures, each empty where that package is not made.

set(EARNINGS_PACKAGE_MAINTAINER "the earnings authors <earnings@example.org>" CACHE STRING
    "Maintainer named in the Debian and RPM packages, as \"Name <address>\"")
set(EARNINGS_PACKAGE_URL "https://example.org/earnings" CACHE STRING
    "Home page named in the Debian and RPM packages")

set(CPACK_PACKAGE_VENDOR "the earnings authors")
set(CPACK_PACKAGE_CONTACT "${EARNINGS_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${EARNINGS_PACKAGE_URL}")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)
# The packages land in the build tree, wherever cpack is run from, unless cpack -B says otherwise.
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}")
# Directories in the packages are 0755 whatever the umask of whoever runs cpack, which
# cpack_modes.cmake sees to.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# cpack installs the default component, which is all there is, rather than everything: an install
# of everything writes the build tree's install_manifest.txt, and the manifest is to list what the
# last `cmake --install` put in place, for whoever removes it.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};Unspecified;/")

# The target as the compiler names it, such as x86_64-linux-gnu, in the tarball's name, so that
# the tarballs of two targets can share a folder.
set(EARNINGS_DEB_ARCHITECTURE "")
set(EARNINGS_RPM_ARCHITECTURE "")
if(WIN32)
    set(CPACK_GENERATOR ZIP) # earnings-<version>-win64.zip, or -win32.zip
    set(CPACK_EARNINGS_NO_DEB "the program is built for Windows")
    set(CPACK_EARNINGS_NO_RPM "the program is built for Windows")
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
    # WebAssembly runs under a WASI runtime on any system: it is no system's architecture.
    set(no_system "the program is WebAssembly for WASI, which is no architecture of ")
    if(triple MATCHES "wasi")
        set(no_deb "${no_system}Debian's")
    elseif(NOT EARNINGS_DPKG)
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

    # The .rpm's architecture is the target's, as RPM names it, from the processor in the triple
    # (or CMAKE_SYSTEM_PROCESSOR); rpmbuild's own choice would be the host's. 32-bit x86 is i686,
    # as the program needs SSE2 there anyway; 32-bit Arm is armv7hl, as Fedora's, where it has
    # hardware floating point, and has no name RPM's distributions build for without.
    find_program(EARNINGS_RPMBUILD rpmbuild)
    mark_as_advanced(EARNINGS_RPMBUILD)
    set(no_rpm "")
    if(triple)
        string(REGEX MATCH "^[^-]+" processor "${triple}")
    else()
        string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" processor)
    endif()
    if(triple MATCHES "wasi")
        set(no_rpm "${no_system}RPM's")
    elseif(NOT EARNINGS_RPMBUILD)
        set(no_rpm "rpmbuild is not installed")
    elseif(CPACK_RPM_PACKAGE_ARCHITECTURE)
        set(EARNINGS_RPM_ARCHITECTURE "${CPACK_RPM_PACKAGE_ARCHITECTURE}")
    elseif(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR triple MATCHES "x32$")
        set(EARNINGS_RPM_ARCHITECTURE "")
    elseif(processor MATCHES "^(x86_64|amd64)$")
        set(EARNINGS_RPM_ARCHITECTURE x86_64)
    elseif(processor MATCHES "^i[3-6]86$")
        set(EARNINGS_RPM_ARCHITECTURE i686)
    elseif(processor MATCHES "^(aarch64|arm64)$")
        set(EARNINGS_RPM_ARCHITECTURE aarch64)
    elseif(processor MATCHES "^arm" AND triple MATCHES "hf$")
        set(EARNINGS_RPM_ARCHITECTURE armv7hl)
    elseif(processor MATCHES "^(powerpc|ppc)(64(le)?)?$")
        string(REPLACE powerpc ppc EARNINGS_RPM_ARCHITECTURE "${processor}")
    elseif(processor MATCHES
            "^(s390x?|riscv64|mips(64)?(el)?|sparc64|alpha|ia64|m68k|sh4|loongarch64)$")
        set(EARNINGS_RPM_ARCHITECTURE "${processor}")
    endif()
    if(NOT no_rpm AND NOT EARNINGS_RPM_ARCHITECTURE)
        string(CONCAT no_rpm "RPM has no architecture for ${CPACK_SYSTEM_NAME} "
            "(CPACK_RPM_PACKAGE_ARCHITECTURE names one)")
    elseif(NOT no_rpm AND PROJECT_BINARY_DIR MATCHES " ")
        # CPack's RPM generator refuses a staging folder whose path has a space, and with it
        # the whole of a cpack run that lists it.
        set(no_rpm "rpmbuild cannot build in a folder whose path has a space")
        set(EARNINGS_RPM_ARCHITECTURE "")
    endif()
    if(no_rpm)
        if(EARNINGS_RPMBUILD)
            message(STATUS "earnings: cpack makes no .rpm: ${no_rpm}")
        endif()
    else()
        list(APPEND CPACK_GENERATOR RPM)
        set(CPACK_RPM_PACKAGE_ARCHITECTURE "${EARNINGS_RPM_ARCHITECTURE}")
    endif()
    # For cpack_rpm.cmake, which refuses an .rpm that `cpack -G RPM` asks for all the same.
    set(CPACK_EARNINGS_NO_RPM "${no_rpm}")
    unset(no_rpm)
    unset(processor)
    unset(triple)
    unset(no_system)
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

# The RPM package, earnings-<version>-1.<architecture>.rpm, as Fedora's own are: the summary and
# the description are the .deb's, the licence is marked %license, the changelog is
# cpack_rpm.cmake's, and the package owns none of the system's directories. It is not
# relocatable, and links no build ID to a debuginfo package, of which there is none.
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGE_RELOCATABLE OFF)
set(CPACK_RPM_DEFAULT_DIR_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/${CMAKE_INSTALL_MANDIR} /usr/${CMAKE_INSTALL_MANDIR}/man1
    /usr/${CMAKE_INSTALL_DATAROOTDIR}/licenses)
set(CPACK_RPM_USER_FILELIST "%license /usr/${CMAKE_INSTALL_DATAROOTDIR}/licenses/earnings/LICENSE")
# rpmbuild's header holds the build's time and host: the time is SOURCE_DATE_EPOCH's, as every
# file's time is at most, and the host is none in particular.
set(CPACK_RPM_SPEC_MORE_DEFINE "\
%define packager ${EARNINGS_PACKAGE_MAINTAINER}
%define _build_id_links none
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1
%define _buildhost reproducible")

# Before each generator, cpack_project.cmake sets SOURCE_DATE_EPOCH, the time of every package.
# Once cpack has installed the project into a package's staging directory, cpack_deb.cmake and
# cpack_rpm.cmake lay it out as Debian and Fedora expect, with what they need to know from here;
# cpack_modes.cmake then sets the modes that the umask would, there and in the package made, once
# cpack_installed_size.cmake has counted the .deb's Installed-Size as dpkg would, and
# cpack_tarball.cmake has made the tarball root's.
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_LIST_DIR}/cpack_project.cmake")
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/cpack_deb.cmake"
    "${CMAKE_CURRENT_LIST_DIR}/cpack_rpm.cmake" "${CMAKE_CURRENT_LIST_DIR}/cpack_modes.cmake")
set(CPACK_POST_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/cpack_installed_size.cmake"
    "${CMAKE_CURRENT_LIST_DIR}/cpack_tarball.cmake" "${CMAKE_CURRENT_LIST_DIR}/cpack_modes.cmake")
set(CPACK_EARNINGS_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
set(CPACK_EARNINGS_BINDIR "${CMAKE_INSTALL_BINDIR}")
set(CPACK_EARNINGS_MANDIR "${CMAKE_INSTALL_MANDIR}")
set(CPACK_EARNINGS_DOCDIR "${CMAKE_INSTALL_DOCDIR}")
set(CPACK_EARNINGS_DATAROOTDIR "${CMAKE_INSTALL_DATAROOTDIR}")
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
set(CPACK_EARNINGS_PROJECT_VERSION "${PROJECT_VERSION}")
include(CPack)
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS "${PROJECT_SOURCE_DIR}/.git")
    add_custom_target(package_source
        COMMAND ${CMAKE_COMMAND} -D SOURCE_DIR=${PROJECT_SOURCE_DIR}
            -D BUILD_DIR=${PROJECT_BINARY_DIR} -D PROJECT_VERSION=${PROJECT_VERSION}
            -P ${CMAKE_CURRENT_LIST_DIR}/source_package.cmake
        VERBATIM)
endif()

# Where the commit's time cannot be read, whoever builds is told what the packages take instead.
include(${CMAKE_CURRENT_LIST_DIR}/changelog.cmake)
earnings_commit("${PROJECT_SOURCE_DIR}" epoch hash why)
if(why)
    earnings_utc(${epoch} "%Y-%m-%d %H:%M:%S" time)
    message(STATUS "earnings: ${why}: the packages are dated by CHANGELOG.md's time, ${time} UTC, "
        "unless SOURCE_DATE_EPOCH sets one, and a version past a release names no commit")
endif()
unset(epoch)
unset(hash)
unset(why)
unset(time)
