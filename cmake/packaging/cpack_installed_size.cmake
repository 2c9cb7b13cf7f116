# SPDX-License-Identifier: MIT
# Run by cpack once it has made a package (CPACK_PACKAGE_FILES): sets the .deb's Installed-Size as
# dpkg-gencontrol counts it, in KiB, each file's size rounded up and 1 for each directory, the
# package's top one and its DEBIAN too. cpack's own sum takes the sizes the file system gives
# directories, which differ between file systems, such as ext4 and tmpfs, and so did the .deb.
#
# The control file is in control.tar.gz, the .deb's second ar member, which this makes anew with
# the control file changed and the other members as they were: every file root's, 0644 and of the
# package's time, as cpack makes it.

if(NOT CPACK_GENERATOR STREQUAL "DEB")
    return()
endif()
# The staging directory holds the package's files and folders and, beside them, the files cpack
# made the package of.
set(staging "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${staging}/*")
set(size 2)
foreach(entry IN LISTS entries)
    get_filename_component(folder "${entry}" DIRECTORY)
    if(folder STREQUAL staging AND NOT IS_DIRECTORY "${entry}")
        continue()
    elseif(IS_DIRECTORY "${entry}" AND NOT IS_SYMLINK "${entry}")
        math(EXPR size "${size} + 1")
    elseif(IS_SYMLINK "${entry}")
        file(READ_SYMLINK "${entry}" target)
        string(LENGTH "${target}" bytes)
        math(EXPR size "${size} + (${bytes} + 1023) / 1024")
    else()
        file(SIZE "${entry}" bytes)
        math(EXPR size "${size} + (${bytes} + 1023) / 1024")
    endif()
endforeach()

find_program(EARNINGS_AR ar)
find_program(EARNINGS_TAR NAMES gtar tar)
if(NOT EARNINGS_AR OR NOT EARNINGS_TAR)
    message(FATAL_ERROR "earnings: ar, from binutils, and GNU tar are needed to set the .deb's "
        "Installed-Size")
endif()
set(work "${CPACK_TOPLEVEL_DIRECTORY}/installed-size")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.deb$")
        continue()
    endif()
    file(REMOVE_RECURSE "${work}")
    file(MAKE_DIRECTORY "${work}/control")
    execute_process(COMMAND "${EARNINGS_AR}" t "${package}" OUTPUT_VARIABLE members
        COMMAND_ERROR_IS_FATAL ANY)
    if(NOT members STREQUAL "debian-binary\ncontrol.tar.gz\ndata.tar.gz\n")
        message(FATAL_ERROR "earnings: ${package} holds\n${members}not the members cpack makes")
    endif()
    foreach(member IN ITEMS debian-binary control.tar.gz data.tar.gz)
        execute_process(COMMAND "${EARNINGS_AR}" p "${package}" ${member}
            OUTPUT_FILE "${work}/${member}" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
    execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xzf ../control.tar.gz
        WORKING_DIRECTORY "${work}/control" COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E tar tzf control.tar.gz
        WORKING_DIRECTORY "${work}" OUTPUT_VARIABLE files COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX REPLACE "\n$" "" files "${files}")
    string(REPLACE "\n" ";" files "${files}")
    file(READ "${work}/control/control" control)
    string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${size}\n" changed
        "${control}")
    if(changed STREQUAL control AND NOT control MATCHES "\nInstalled-Size: ${size}\n")
        message(FATAL_ERROR
            "earnings: ${package}'s control file has no Installed-Size:\n${control}")
    endif()
    file(WRITE "${work}/control/control" "${changed}")
    execute_process(COMMAND "${EARNINGS_TAR}" --create --file=../control.tar --format=gnu
        --owner=root:0 --group=root:0 --mode=0644 --mtime=@$ENV{SOURCE_DATE_EPOCH}
        --no-recursion ${files}
        WORKING_DIRECTORY "${work}/control" COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND gzip -n -9 -f control.tar WORKING_DIRECTORY "${work}"
        COMMAND_ERROR_IS_FATAL ANY)

    # An ar archive: "!<arch>\n", then each member under a header of its name, time, owner, group,
    # mode and size, in fields of 16, 12, 6, 6, 8 and 10 characters and "`\n", padded to an even
    # length with "\n".
    file(WRITE "${work}/deb" "!<arch>\n")
    foreach(member IN ITEMS debian-binary control.tar.gz data.tar.gz)
        file(SIZE "${work}/${member}" bytes)
        set(header "")
        foreach(field_width IN ITEMS "${member}=16" "$ENV{SOURCE_DATE_EPOCH}=12" "0=6" "0=6"
                "100644=8" "${bytes}=10")
            string(REGEX MATCH "^(.*)=([0-9]+)$" _ "${field_width}")
            set(field "${CMAKE_MATCH_1}")
            string(LENGTH "${field}" length)
            math(EXPR spaces "${CMAKE_MATCH_2} - ${length}")
            string(REPEAT " " ${spaces} padding)
            string(APPEND header "${field}${padding}")
        endforeach()
        file(APPEND "${work}/deb" "${header}`\n")
        execute_process(COMMAND cat "${work}/deb" "${work}/${member}"
            OUTPUT_FILE "${work}/deb.next" COMMAND_ERROR_IS_FATAL ANY)
        file(RENAME "${work}/deb.next" "${work}/deb")
        math(EXPR odd "${bytes} % 2")
        if(odd)
            file(APPEND "${work}/deb" "\n")
        endif()
    endforeach()
    file(RENAME "${work}/deb" "${package}")
endforeach()
