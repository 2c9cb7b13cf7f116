# SPDX-License-Identifier: MIT
# Packages of what `cmake --install` installs: `cpack` in the build tree makes a .tar.gz and, where
# dpkg is found, a Debian package. Needs EARNINGS_LINKS_STATICALLY and EARNINGS_LINKS_PIE from
# earnings_link_options(). Leaves EARNINGS_DPKG empty where cpack makes no Debian package: the
# CPACK_GENERATOR that include(CPack) leaves behind is the source package's.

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

set(CPACK_GENERATOR TGZ)
find_program(EARNINGS_DPKG dpkg)
mark_as_advanced(EARNINGS_DPKG)
if(WIN32)
    # earnings-<version>-win64.zip, the archive Windows opens itself.
    set(CPACK_GENERATOR ZIP)
    set(EARNINGS_DPKG "")
elseif(EARNINGS_DPKG)
    list(APPEND CPACK_GENERATOR DEB)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# cpack names dpkg's own architecture, the host's: a cross build names its target's, in Debian's
# terms.
if(CMAKE_CROSSCOMPILING AND "DEB" IN_LIST CPACK_GENERATOR AND NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
    set(debian_architectures x86_64=amd64 i386=i386 i486=i386 i586=i386 i686=i386
        aarch64=arm64 s390x=s390x ppc64le=ppc64el riscv64=riscv64)
    foreach(pair IN LISTS debian_architectures)
        if(pair MATCHES "^${CMAKE_SYSTEM_PROCESSOR}=(.*)$")
            set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${CMAKE_MATCH_1}")
        endif()
    endforeach()
    if(NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
        message(STATUS "earnings: no Debian architecture is known for ${CMAKE_SYSTEM_PROCESSOR}, "
            "so cpack makes no .deb; set CPACK_DEBIAN_PACKAGE_ARCHITECTURE for one")
        list(REMOVE_ITEM CPACK_GENERATOR DEB)
        set(EARNINGS_DPKG "")
    endif()
endif()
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
# A static program needs no shared library; a dynamic one depends on those dpkg-shlibdeps finds.
if(NOT EARNINGS_LINKS_STATICALLY)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

# Around its install of the project into each package's staging directory, cpack runs these: the
# first keeps the build tree's install manifest from that install, and the second puts it back
# and lays the Debian package out as Debian expects.
set(CPACK_INSTALL_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/cpack_before_install.cmake")
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/cpack_after_install.cmake")
# What those scripts need to know, passed on through CPackConfig.cmake.
set(CPACK_EARNINGS_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
set(CPACK_EARNINGS_BINARY_DIR "${PROJECT_BINARY_DIR}")
set(CPACK_EARNINGS_BINDIR "${CMAKE_INSTALL_BINDIR}")
set(CPACK_EARNINGS_MANDIR "${CMAKE_INSTALL_MANDIR}")
set(CPACK_EARNINGS_DOCDIR "${CMAKE_INSTALL_DOCDIR}")
set(CPACK_EARNINGS_STATIC "${EARNINGS_LINKS_STATICALLY}")
set(CPACK_EARNINGS_PIE "${EARNINGS_LINKS_PIE}")
set(CPACK_EARNINGS_STRIP "${CMAKE_STRIP}")

# `package_source`: the files of the last commit, which cpack_source_tree.cmake puts in place of
# the source tree.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/cpack_source_tree.cmake")

include(CPack)
