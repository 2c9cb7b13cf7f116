# SPDX-License-Identifier: MIT
# The host's compiler with the flags of a Debian package build with every hardening feature on,
# as dpkg-buildflags gives them under DEB_BUILD_MAINT_OPTIONS=hardening=+all. Use it with build
# type None, which adds no flags of its own, as such a build does. The -pie that Debian's GCC
# implies is asked for outright, so that the static link becomes a static PIE.
set(ENV{DEB_BUILD_MAINT_OPTIONS} hardening=+all)
foreach(kind IN ITEMS CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND dpkg-buildflags --get ${kind} OUTPUT_VARIABLE debian_${kind}
        OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endforeach()
set(CMAKE_CXX_FLAGS_INIT "${debian_CPPFLAGS} ${debian_CXXFLAGS}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${debian_LDFLAGS} -pie")
unset(debian_CPPFLAGS)
unset(debian_CXXFLAGS)
unset(debian_LDFLAGS)
