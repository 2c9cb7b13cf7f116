# SPDX-License-Identifier: MIT
# Run by cpack for every package, twice: the modes in a package are the same whatever the umask of
# whoever runs cpack, which takes its bits from each new file and directory cpack makes.
#
# Before the package is made, after the hooks of the packages' own, every directory in the
# staging directory is 0755, as the install and the hooks ask for
# (CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS).
# Once it is made (CPACK_PACKAGE_FILES names it), a .deb's ar members, which cpack writes to files
# and takes with their modes, are 0644, as dpkg-deb makes them.

if(NOT DEFINED CPACK_PACKAGE_FILES)
    file(GLOB_RECURSE directories LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
    foreach(path IN LISTS directories)
        if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
            file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
        endif()
    endforeach()
    return()
endif()

# An ar archive is "!<arch>\n", then each member: a header of 60 characters, its mode in octal at
# 40 and its size in decimal at 48, then the member, padded to an even length.
set(mode "${CPACK_TOPLEVEL_DIRECTORY}/ar-mode")
file(WRITE "${mode}" "100644  ")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.deb$")
        continue()
    endif()
    file(SIZE "${package}" end)
    set(header 8)
    while(header LESS end)
        file(READ "${package}" text OFFSET ${header} LIMIT 60)
        string(SUBSTRING "${text}" 48 12 size)
        if(NOT size MATCHES "^([0-9]+) *`\n$")
            message(FATAL_ERROR "earnings: ${package} has no ar header at ${header}")
        endif()
        set(size ${CMAKE_MATCH_1})
        math(EXPR at "${header} + 40")
        execute_process(COMMAND dd "of=${package}" bs=1 seek=${at} conv=notrunc
            INPUT_FILE "${mode}" OUTPUT_QUIET ERROR_VARIABLE error RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "earnings: cannot set the modes in ${package}:\n${error}")
        endif()
        math(EXPR header "${header} + 60 + ${size} + ${size} % 2")
    endwhile()
endforeach()
