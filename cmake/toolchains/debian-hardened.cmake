# SPDX-License-Identifier: MIT
# The host's compiler with the flags of a Debian package build with every hardening feature on,
# as dpkg-buildflags gives them under DEB_BUILD_MAINT_OPTIONS=hardening=+all. Use it with build
# type None, which adds no flags of its own, as such a build does. Debian's GCC compiles and links
# position-independent programs by default, and dpkg-buildflags says nothing of it, so the static
# link is a static PIE, as a plain build's is.
set(ENV{DEB_BUILD_MAINT_OPTIONS} hardening=+all)
foreach(kind IN ITEMS CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND dpkg-buildflags --get ${kind} OUTPUT_VARIABLE debian_${kind}
        OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endforeach()
set(CMAKE_CXX_FLAGS_INIT "${debian_CPPFLAGS} ${debian_CXXFLAGS}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${debian_LDFLAGS}")
unset(debian_CPPFLAGS)
unset(debian_CXXFLAGS)
unset(debian_LDFLAGS)
