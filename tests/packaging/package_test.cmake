# SPDX-License-Identifier: MIT
# Makes the packages of the build into a fresh folder, and checks what each holds: the files, a
# stripped program, the RPM and the Debian package's fields, and rpmlint's and lintian's verdicts;
# and that cpack leaves the build tree's install manifest as the last install by hand left it.
include("${SETTINGS}")
include("${SOURCE_DIR}/cmake/packaging/changelog.cmake")
earnings_package_version("${SOURCE_DIR}" "${VERSION}" VERSION) # the commit's, past a release
set(out_dir "${BUILD_DIR}/tests/package-test")
file(REMOVE_RECURSE "${out_dir}")
set(manifest "${BUILD_DIR}/install_manifest.txt")
if(EXISTS "${manifest}")
    file(READ "${manifest}" manifest_before)
else()
    set(manifest_before "")
endif()
execute_process(COMMAND "${CPACK}" --config "${BUILD_DIR}/CPackConfig.cmake" -B "${out_dir}"
    OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cpack failed:\n${out}")
elseif(out MATCHES "[Ww]arning")
    message(FATAL_ERROR "cpack warned:\n${out}")
endif()
set(manifest_after "")
if(EXISTS "${manifest}")
    file(READ "${manifest}" manifest_after)
endif()
if(NOT manifest_after STREQUAL manifest_before)
    message(FATAL_ERROR "cpack rewrote ${manifest}")
endif()

# Fails unless the files, not counting directories, that the command in ARGN lists in `package`
# are those in the list `expected`.
function(expect_files package expected)
    execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "[^\n ]*[^/\n]\n" files "${listing}")
    string(REPLACE "\n" "" files "${files}")
    list(SORT files)
    list(SORT expected)
    if(NOT files STREQUAL expected)
        message(FATAL_ERROR "${package} holds\n  ${files}\nnot\n  ${expected}")
    endif()
endfunction()

# Fails unless `program` has lost its symbol table.
function(expect_stripped program)
    if(READELF)
        execute_process(COMMAND "${READELF}" --section-headers --wide "${program}"
            OUTPUT_VARIABLE sections COMMAND_ERROR_IS_FATAL ANY)
        if(sections MATCHES "\\.symtab")
            message(FATAL_ERROR "${program} is not stripped")
        endif()
    endif()
endfunction()

# On Windows, a .zip of one folder: the program, its licence and its manual.
set(top earnings-${VERSION}-${SYSTEM_NAME})
if(WINDOWS)
    expect_files(${top}.zip "${top}/earnings.exe;${top}/LICENSE.txt;${top}/${WINDOWS_MANUAL}"
        "${CMAKE_COMMAND}" -E tar tf "${out_dir}/${top}.zip")
    execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${out_dir}/${top}.zip"
        WORKING_DIRECTORY "${out_dir}" COMMAND_ERROR_IS_FATAL ANY)
    # Read as bytes, since file(READ) drops the CR before a line end.
    foreach(text IN ITEMS LICENSE.txt ${WINDOWS_MANUAL})
        file(READ "${out_dir}/${top}/${text}" bytes HEX)
        string(REGEX REPLACE "(..)" "\\1 " bytes "${bytes}")
        string(REPLACE "0d 0a " "" bare "${bytes}")
        if(bare STREQUAL bytes OR bare MATCHES "(^| )0a ")
            message(FATAL_ERROR "${top}.zip's ${text} has lines that do not end in CR LF")
        endif()
    endforeach()
    return()
endif()

set(tarball "${out_dir}/${top}.tar.gz")
expect_files(${top}.tar.gz
    "${top}/bin/earnings;${top}/${MANDIR}/man1/earnings.1;${top}/${DOCDIR}/LICENSE"
    "${CMAKE_COMMAND}" -E tar tzf "${tarball}")
file(MAKE_DIRECTORY "${out_dir}/tgz")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xzf "${tarball}"
    WORKING_DIRECTORY "${out_dir}/tgz" COMMAND_ERROR_IS_FATAL ANY)
expect_stripped("${out_dir}/tgz/${top}/bin/earnings")

# Fails unless the program installed in `root` writes EXPECTED on ANSWERS.
function(expect_dialogue package root)
    execute_process(COMMAND ${EMULATOR} "${root}/usr/bin/earnings" INPUT_FILE "${ANSWERS}"
        OUTPUT_VARIABLE out ERROR_VARIABLE error RESULT_VARIABLE status TIMEOUT 40)
    file(READ "${EXPECTED}" expected)
    if(NOT status EQUAL 0 OR NOT out STREQUAL expected OR NOT error STREQUAL "")
        message(FATAL_ERROR "the program installed from ${package} exited with \"${status}\", "
            "wrote\n${out}\nand on standard error\n${error}\nnot\n${expected}")
    endif()
endfunction()

# Fails unless `cpack -G <generator>`, asking for a package where no architecture is known for it,
# fails and makes no file of the name `pattern`.
function(expect_refused generator pattern)
    execute_process(COMMAND "${CPACK}" --config "${BUILD_DIR}/CPackConfig.cmake" -B "${out_dir}"
        -G ${generator} OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
    file(GLOB made "${out_dir}/${pattern}")
    if(made OR status EQUAL 0)
        message(FATAL_ERROR
            "cpack -G ${generator} made a package for no known architecture:\n${out}")
    endif()
endfunction()

# Where no RPM_ARCHITECTURE is known, no cpack call makes an RPM package, not even one that asks.
# Where one is, the package holds the files with their modes, the licence marked as one and the
# manual as documentation, and has Fedora's fields, a changelog for its version and release, and
# no dependency but rpmbuild's own findings: no library for a static program, the C and C++
# libraries for a dynamic one. rpmlint finds nothing, with its settings in cmake/packaging/rpmlint.toml, and
# the program installed from the package into an empty root runs.
if(NOT RPM_ARCHITECTURE)
    expect_refused(RPM "*.rpm")
else()
    set(name earnings-${VERSION}-1.${RPM_ARCHITECTURE}.rpm)
    set(rpm_file "${out_dir}/${name}")
    execute_process(COMMAND rpm -qp --qf "[%{FILEMODES:perms} %{FILEFLAGS:fflags} %{FILENAMES}\n]"
        "${rpm_file}" OUTPUT_VARIABLE files ERROR_VARIABLE error RESULT_VARIABLE status)
    set(expected "\
-rwxr-xr-x  /usr/bin/earnings
drwxr-xr-x  /usr/share/licenses/earnings
-rw-r--r-- l /usr/share/licenses/earnings/LICENSE
-rw-r--r-- d /usr/share/man/man1/earnings.1.gz
")
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "rpm cannot read ${name}:\n${error}")
    elseif(NOT files STREQUAL expected)
        message(FATAL_ERROR "${name} holds\n${files}not\n${expected}")
    endif()

    foreach(tag_value IN ITEMS "NAME=earnings" "VERSION=${VERSION}" "RELEASE=1"
            "ARCH=${RPM_ARCHITECTURE}" "LICENSE=MIT" "URL=${URL}" "PACKAGER=${MAINTAINER}"
            "SUMMARY=${SUMMARY}" "CHANGELOGNAME=${MAINTAINER} - ${VERSION}-1"
            "PREFIXES=(none)")
        string(REGEX MATCH "^([^=]+)=(.*)$" _ "${tag_value}")
        execute_process(COMMAND rpm -qp --qf "%{${CMAKE_MATCH_1}}" "${rpm_file}"
            OUTPUT_VARIABLE value COMMAND_ERROR_IS_FATAL ANY)
        if(NOT value STREQUAL CMAKE_MATCH_2)
            message(FATAL_ERROR
                "the .rpm's ${CMAKE_MATCH_1} is \"${value}\", not \"${CMAKE_MATCH_2}\"")
        endif()
    endforeach()
    execute_process(COMMAND rpm -qp --qf "%{DESCRIPTION}\n%{CHANGELOGTEXT}" "${rpm_file}"
        OUTPUT_VARIABLE texts COMMAND_ERROR_IS_FATAL ANY)
    if(NOT texts MATCHES "^earnings asks [^\n]+\n.*\n- [^\n]")
        message(FATAL_ERROR "the .rpm's description and changelog are\n${texts}")
    endif()

    # rpm's own finder takes a static PIE, as any position-independent program, to need a dynamic
    # loader that reads GNU hash tables, and every package to need features of rpm.
    execute_process(COMMAND rpm -qp --requires "${rpm_file}" OUTPUT_VARIABLE requires
        COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX REPLACE "(^|\n)rpmlib\\([^\n]*" "" found "${requires}")
    if(PIE)
        string(REPLACE "rtld(GNU_HASH)" "" found "${found}")
    endif()
    string(STRIP "${found}" found)
    if(STATIC AND NOT found STREQUAL "")
        message(FATAL_ERROR "the static program's .rpm requires\n${requires}")
    elseif(NOT STATIC AND NOT (found MATCHES "(^|\n)libc\\.so\\.6[(]" AND
                               found MATCHES "(^|\n)lib(stdc\\+\\+\\.so\\.6|c\\+\\+\\.so\\.1)[(]"))
        message(FATAL_ERROR "the .rpm requires\n${requires}\nnot the C and C++ libraries")
    endif()

    if(RPMLINT)
        execute_process(COMMAND "${RPMLINT}" -c "${SOURCE_DIR}/cmake/packaging/rpmlint.toml" "${rpm_file}"
            OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
        if(NOT status EQUAL 0 OR NOT out MATCHES " 0 errors, 0 warnings")
            message(FATAL_ERROR "rpmlint found fault with the .rpm:\n${out}")
        endif()
    endif()

    # rpm refuses a package of another architecture than the host's unless told.
    set(root "${out_dir}/rpm-root")
    execute_process(COMMAND rpm --root "${root}" --initdb COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND rpm --root "${root}" -i --nodeps --ignorearch "${rpm_file}"
        OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "rpm cannot install ${name} into an empty root:\n${out}")
    endif()
    expect_stripped("${root}/usr/bin/earnings")
    expect_dialogue(${name} "${root}")
endif()

# Where no ARCHITECTURE is known, no cpack call makes a Debian package, not even one that asks.
if(NOT ARCHITECTURE)
    expect_refused(DEB "*.deb")
    return()
endif()
set(architecture "${ARCHITECTURE}")
set(deb "${out_dir}/earnings_${VERSION}_${architecture}.deb")
set(files ./usr/bin/earnings ./usr/share/man/man1/earnings.1.gz
    ./usr/share/doc/earnings/copyright ./usr/share/doc/earnings/changelog.gz)
if(STATIC)
    list(APPEND files ./usr/share/lintian/overrides/earnings)
endif()
expect_files(earnings_${VERSION}_${architecture}.deb "${files}" dpkg-deb --contents "${deb}")
execute_process(COMMAND dpkg-deb --extract "${deb}" "${out_dir}/deb" COMMAND_ERROR_IS_FATAL ANY)
expect_stripped("${out_dir}/deb/usr/bin/earnings")

foreach(field_value IN ITEMS "Package=earnings" "Version=${VERSION}"
        "Architecture=${architecture}" "Maintainer=${MAINTAINER}" "Section=utils"
        "Priority=optional")
    string(REGEX MATCH "^([^=]+)=(.*)$" _ "${field_value}")
    execute_process(COMMAND dpkg-deb --field "${deb}" ${CMAKE_MATCH_1}
        OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    if(NOT value STREQUAL CMAKE_MATCH_2)
        message(FATAL_ERROR "the .deb's ${CMAKE_MATCH_1} is \"${value}\", not \"${CMAKE_MATCH_2}\"")
    endif()
endforeach()
execute_process(COMMAND dpkg-deb --field "${deb}" Description OUTPUT_VARIABLE description
    COMMAND_ERROR_IS_FATAL ANY)
if(NOT description MATCHES "^[^\n]+\n [^\n]")
    message(FATAL_ERROR "the .deb's Description has no summary and long text:\n${description}")
endif()
# A static program depends on no package; a dynamic one on at least the C library (libc6.1 on
# Alpha) and the C++ library, libstdc++ or LLVM's libc++, as the target system names them: never a
# cross compiler's copy of one, nor one of another architecture; each from the version on that
# has all the program needs.
execute_process(COMMAND dpkg-deb --field "${deb}" Depends OUTPUT_VARIABLE depends
    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
if(depends MATCHES "-cross( |,|$)|[a-z0-9]:[a-z]")
    message(FATAL_ERROR "the .deb depends on \"${depends}\", packages of the build's host")
elseif(STATIC AND NOT depends STREQUAL "")
    message(FATAL_ERROR "the static program's .deb depends on ${depends}")
elseif(NOT STATIC AND NOT (depends MATCHES "(^|, )libc6(\\.1)? \\(>= "
                           AND depends MATCHES "(^|, )(libstdc\\+\\+6|libc\\+\\+1-[0-9]+) \\(>= "))
    message(FATAL_ERROR "the .deb depends on \"${depends}\", not the C and C++ libraries, each "
        "from a version on")
endif()

# Every warning lintian gives is either mended or overridden, with the reason, in the package.
if(LINTIAN)
    execute_process(COMMAND "${LINTIAN}" --fail-on error,warning "${deb}"
        OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "lintian found fault with the .deb:\n${out}")
    endif()
endif()
