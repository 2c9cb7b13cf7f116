# SPDX-License-Identifier: MIT
# Makes the packages of the build into a fresh folder, and checks what each holds: the files, a
# stripped program, the RPM and the Debian package's fields, and rpmlint's and lintian's verdicts;
# and that cpack leaves the build tree's install manifest as the last install by hand left it.
# What a package's metadata is checked against is found here, apart from the code that makes it,
# so that a mistake there is not made again in what it is checked against.
include("${SETTINGS}")
include("${CMAKE_CURRENT_LIST_DIR}/../common.cmake")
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
    earnings_expect_listing("${package}" "${files}" "${expected}")
endfunction()

# Every file in a package has the time of the commit the sources are, or SOURCE_DATE_EPOCH's where
# whoever runs the test sets one, as cpack then takes it: from git, whoever owns the checkout, or
# in a source package from the time `git archive` wrote into it. Where there is neither, the time
# is not checked.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(epoch "$ENV{SOURCE_DATE_EPOCH}")
    set(epoch_source "SOURCE_DATE_EPOCH")
elseif(GIT AND EXISTS "${SOURCE_DIR}/.git")
    execute_process(COMMAND "${GIT}" -c "safe.directory=${SOURCE_DIR}" -C "${SOURCE_DIR}"
        log -1 --format=%ct OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
        COMMAND_ERROR_IS_FATAL ANY)
    set(epoch_source "the time of the last commit")
elseif(EXISTS "${SOURCE_DIR}/cmake/packaging/commit.txt")
    file(READ "${SOURCE_DIR}/cmake/packaging/commit.txt" epoch)
    string(REGEX REPLACE "^([0-9]+)\\.[0-9a-f]+\n$" "\\1" epoch "${epoch}")
    set(epoch_source "the commit's time in the source package")
endif()
if(NOT epoch MATCHES "^[0-9]+$")
    set(epoch "")
    message("package: the sources are no git checkout: the packages' times are not checked")
endif()

# Fails unless each file and folder below `dir`, unpacked from `package`, has the time `epoch`.
function(expect_dated package dir)
    if(epoch STREQUAL "")
        return()
    endif()
    file(GLOB_RECURSE paths LIST_DIRECTORIES true "${dir}/*")
    foreach(path IN LISTS paths)
        file(TIMESTAMP "${path}" time "%s" UTC)
        if(NOT time STREQUAL epoch)
            file(RELATIVE_PATH name "${dir}" "${path}")
            message(FATAL_ERROR "${package} dates ${name} ${time}, not ${epoch}, ${epoch_source}")
        endif()
    endforeach()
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
earnings_expect_stripped("${out_dir}/tgz/${top}/bin/earnings")
expect_dated(${top}.tar.gz "${out_dir}/tgz/${top}")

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

# The changelogs of the .deb and the .rpm are dated as the packages are.
string(REGEX REPLACE "([.+])" "\\\\\\1" version_pattern "${VERSION}")
if(NOT epoch STREQUAL "")
    set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
    string(TIMESTAMP release_weekday "%a" UTC)
    string(TIMESTAMP release_month "%b" UTC)
    string(TIMESTAMP release_day "%d" UTC)
    string(TIMESTAMP release_year "%Y" UTC)
    string(TIMESTAMP release_time "%H:%M:%S" UTC)
    unset(ENV{SOURCE_DATE_EPOCH})
endif()

# Where no RPM_ARCHITECTURE is known, no cpack call makes an RPM package, not even one that asks.
# Where one is, the package holds the files with their modes, the licence marked as one and the
# manual as documentation, and has Fedora's fields, a changelog for its version and release, and
# no dependency but rpmbuild's own findings: no library for a static program, the C and C++
# libraries for a dynamic one. rpmlint finds nothing, with its settings in
# cmake/packaging/rpmlint.toml, and needs each of its filters; the program installed from the
# package into an empty root runs.
if(NOT RPM_ARCHITECTURE)
    expect_refused(RPM "*.rpm")
else()
    # RPM's name for the target, from Debian's, a table of this test's own: the .deb's architecture
    # is dpkg-architecture's name for the target, which packaging.cmake does not make up, where
    # the .rpm's is packaging.cmake's own reading of the target's triple. Where dpkg is not
    # installed there is no name to check against. Debian's armel has no RPM name.
    set(rpm_names amd64=x86_64 i386=i686 arm64=aarch64 armhf=armv7hl powerpc=ppc ppc64=ppc64
        ppc64el=ppc64le s390x=s390x riscv64=riscv64 mipsel=mipsel mips64el=mips64el)
    set(rpm_architecture "${RPM_ARCHITECTURE}")
    if(ARCHITECTURE)
        list(FILTER rpm_names INCLUDE REGEX "^${ARCHITECTURE}=")
        if(NOT rpm_names)
            message(FATAL_ERROR "the .rpm's architecture is ${RPM_ARCHITECTURE}, and this test "
                "knows no RPM name for Debian's ${ARCHITECTURE} to check it against")
        endif()
        string(REGEX REPLACE "^[^=]*=" "" rpm_architecture "${rpm_names}")
    endif()
    set(name earnings-${VERSION}-1.${rpm_architecture}.rpm)
    set(rpm_file "${out_dir}/${name}")
    if(NOT EXISTS "${rpm_file}")
        file(GLOB made RELATIVE "${out_dir}" "${out_dir}/*.rpm")
        message(FATAL_ERROR "cpack made ${made}, not ${name}")
    endif()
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
    # rpmbuild dates the package by SOURCE_DATE_EPOCH, and a file by it where the file is newer.
    if(NOT epoch STREQUAL "")
        execute_process(COMMAND rpm -qp --qf "%{BUILDTIME}[ %{FILEMTIMES}]" "${rpm_file}"
            OUTPUT_VARIABLE times COMMAND_ERROR_IS_FATAL ANY)
        separate_arguments(times UNIX_COMMAND "${times}")
        list(POP_FRONT times built)
        foreach(time IN LISTS times)
            if(time GREATER epoch)
                set(built "${built}, a file ${time}")
            endif()
        endforeach()
        if(NOT built STREQUAL epoch)
            message(FATAL_ERROR "${name} is dated ${built}, not ${epoch}, ${epoch_source}")
        endif()
    endif()

    foreach(tag_value IN ITEMS "NAME=earnings" "VERSION=${VERSION}" "RELEASE=1"
            "ARCH=${rpm_architecture}" "LICENSE=MIT" "URL=${URL}" "PACKAGER=${MAINTAINER}"
            "SUMMARY=${SUMMARY}" "PREFIXES=(none)")
        string(REGEX MATCH "^([^=]+)=(.*)$" _ "${tag_value}")
        execute_process(COMMAND rpm -qp --qf "%{${CMAKE_MATCH_1}}" "${rpm_file}"
            OUTPUT_VARIABLE value COMMAND_ERROR_IS_FATAL ANY)
        if(NOT value STREQUAL CMAKE_MATCH_2)
            message(FATAL_ERROR
                "the .rpm's ${CMAKE_MATCH_1} is \"${value}\", not \"${CMAKE_MATCH_2}\"")
        endif()
    endforeach()
    # rpm keeps a changelog entry's time as noon of its day, and shows it in local time.
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env TZ=UTC
        rpm -qp --qf "%{DESCRIPTION}\n" --changelog "${rpm_file}"
        OUTPUT_VARIABLE texts COMMAND_ERROR_IS_FATAL ANY)
    string(CONCAT heading "* ${release_weekday} ${release_month} ${release_day} ${release_year} "
        "${MAINTAINER} - ${VERSION}-1")
    if(epoch STREQUAL "") # a heading of some date
        string(FIND "${texts}" " ${MAINTAINER} - ${VERSION}-1\n- " at)
    else()
        string(FIND "${texts}" "\n${heading}\n- " at)
    endif()
    if(NOT texts MATCHES "^earnings asks [^\n]+\n" OR at LESS 0)
        message(FATAL_ERROR "the .rpm's description and changelog are\n${texts}\n"
            "not a description, then a changelog under\n${heading}")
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

    # rpmlint finds nothing, not even a warning, which counts as an error under --strict. Each
    # filter of rpmlint.toml, left out in turn, lets through the finding it is there for: one
    # that filters nothing is either a mistake or no longer needed.
    if(RPMLINT)
        # A static program is at a fixed address only where configure could link no static PIE,
        # and said why, or the flags ask for one: a dynamic PIE would start at twice the cost.
        set(rpmlintrc "")
        if(STATIC AND NOT PIE)
            set(rpmlintrc "${out_dir}/rpmlintrc")
            file(WRITE "${rpmlintrc}" "addFilter(' position-independent-executable-suggested ')\n")
            set(rpmlintrc -r "${rpmlintrc}")
        endif()
        set(rpmlint_settings "${SOURCE_DIR}/cmake/packaging/rpmlint.toml")
        execute_process(COMMAND "${RPMLINT}" --strict -c "${rpmlint_settings}" ${rpmlintrc}
            "${rpm_file}"
            OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
        if(NOT status EQUAL 0 OR NOT out MATCHES "; 0 errors, 0 warnings, 0 badness;")
            message(FATAL_ERROR "rpmlint found fault with the .rpm:\n${out}")
        endif()
        # Each filter stands on a line of its own, a regular expression in single quotes that
        # CMake reads as rpmlint does.
        file(READ "${rpmlint_settings}" text)
        string(REGEX MATCHALL "\n *'[^'\n]*'," filters "${text}")
        foreach(filter IN LISTS filters)
            string(REGEX REPLACE "^\n *'(.*)',$" "\\1" pattern "${filter}")
            # A dynamically linked program has no static link to excuse.
            if(NOT STATIC AND pattern MATCHES "statically-linked-binary")
                continue()
            endif()
            string(REPLACE "${filter}" "" without "${text}")
            file(WRITE "${out_dir}/rpmlint.toml" "${without}")
            execute_process(COMMAND "${RPMLINT}" -c "${out_dir}/rpmlint.toml" "${rpm_file}"
                OUTPUT_VARIABLE out ERROR_VARIABLE out)
            string(REGEX REPLACE "\\$$" "(\n|$)" pattern "${pattern}")
            if(NOT out MATCHES "(^|\n)[^\n]*${pattern}")
                string(STRIP "${filter}" filter)
                message(FATAL_ERROR "rpmlint finds nothing for rpmlint.toml's filter ${filter} "
                    "to filter:\n${out}")
            endif()
        endforeach()
    endif()

    # rpm refuses a package of another architecture than the host's unless told.
    set(root "${out_dir}/rpm-root")
    execute_process(COMMAND rpm --root "${root}" --initdb COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND rpm --root "${root}" -i --nodeps --ignorearch "${rpm_file}"
        OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "rpm cannot install ${name} into an empty root:\n${out}")
    endif()
    # Both packages lose the compiler's notes, as cpack_staging.cmake says.
    earnings_expect_stripped("${root}/usr/bin/earnings" .comment)
    earnings_expect_answers("${root}/usr/bin/earnings" "the program installed from ${name}")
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
earnings_expect_stripped("${out_dir}/deb/usr/bin/earnings" .comment)
expect_dated(earnings_${VERSION}_${architecture}.deb "${out_dir}/deb")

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
# The changelog ends in a signature, dated as the package is.
execute_process(COMMAND gzip -d -c "${out_dir}/deb/usr/share/doc/earnings/changelog.gz"
    OUTPUT_VARIABLE changelog COMMAND_ERROR_IS_FATAL ANY)
string(CONCAT signature "\n -- ${MAINTAINER}  ${release_weekday}, ${release_day} "
    "${release_month} ${release_year} ${release_time} +0000\n")
if(epoch STREQUAL "") # a signature of some date
    string(REGEX MATCH "\n -- [^\n]+ [+]0000\n$" signature "${changelog}")
    string(FIND "${signature}" "\n -- ${MAINTAINER}  " start)
    if(NOT start EQUAL 0)
        set(signature "\n -- ${MAINTAINER}  (a date)\n")
    endif()
endif()
string(FIND "${changelog}" "${signature}" at REVERSE)
string(LENGTH "${changelog}" end)
string(LENGTH "${signature}" length)
math(EXPR end "${end} - ${length}")
if(NOT changelog MATCHES "^earnings \\(${version_pattern}\\) " OR NOT at EQUAL end)
    message(FATAL_ERROR "the .deb's changelog is\n${changelog}\nnot one for ${VERSION} that "
        "ends in\n${signature}")
endif()
# A static program depends on no package; a dynamic one on at least the C library and the C++
# library, libstdc++ or LLVM's libc++, as the target system names them: never a cross compiler's
# copy of one, nor one of another architecture; each from the version on that has all the program
# needs.
execute_process(COMMAND dpkg-deb --field "${deb}" Depends OUTPUT_VARIABLE depends
    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
if(depends MATCHES "-cross( |,|$)|[a-z0-9]:[a-z]")
    message(FATAL_ERROR "the .deb depends on \"${depends}\", packages of the build's host")
elseif(STATIC AND NOT depends STREQUAL "")
    message(FATAL_ERROR "the static program's .deb depends on ${depends}")
elseif(NOT STATIC AND NOT (depends MATCHES "(^|, )libc6 \\(>= "
                           AND depends MATCHES "(^|, )(libstdc\\+\\+6|libc\\+\\+1-[0-9]+) \\(>= "))
    message(FATAL_ERROR "the .deb depends on \"${depends}\", not the C and C++ libraries, each "
        "from a version on")
endif()

# lintian finds nothing, not even a warning, but what the package's overrides excuse, and each
# override excuses a finding: with the overrides shown, lintian names each one it used.
if(LINTIAN)
    execute_process(COMMAND "${LINTIAN}" --fail-on error,warning "${deb}"
        OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR out MATCHES "(^|\n)[EW]: ")
        message(FATAL_ERROR "lintian found fault with the .deb:\n${out}")
    endif()
    set(overrides "${out_dir}/deb/usr/share/lintian/overrides/earnings")
    if(EXISTS "${overrides}")
        execute_process(COMMAND "${LINTIAN}" --show-overrides "${deb}"
            OUTPUT_VARIABLE out ERROR_VARIABLE out)
        file(STRINGS "${overrides}" lines REGEX "^[^#]")
        foreach(line IN LISTS lines)
            string(FIND "\n${out}" "\nO: ${line}\n" at)
            if(at LESS 0)
                message(FATAL_ERROR "lintian finds nothing for the .deb's override \"${line}\" "
                    "to excuse:\n${out}")
            endif()
        endforeach()
    endif()
endif()
