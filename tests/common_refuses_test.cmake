# SPDX-License-Identifier: MIT
# The comparisons of common.cmake refuse what they must, each case an input that one of them
# alone refuses: -D CASE=noisy, a script of the host's that writes all of EXPECTED and exits 0,
# but says something on standard error too; -D CASE=wrong, one that writes a line of its own
# instead, and nothing else; -D CASE=unstripped, the program as built, which keeps its symbol table
# until an install strips it; -D CASE=listing, two lists of files that differ in one; -D
# CASE=unsaid, a configure that passes without saying what it is asked to.
#
#     cmake -D SETTINGS=FILE -D CASE=noisy|wrong|unstripped|listing|unsaid \
#         -P common_refuses_test.cmake
include("${SETTINGS}")
include("${CMAKE_CURRENT_LIST_DIR}/common.cmake")
if(CASE STREQUAL "noisy" OR CASE STREQUAL "wrong")
    set(EMULATOR "") # the script is the host's
    set(program "${BUILD_DIR}/tests/${CASE}_program")
    if(CASE STREQUAL "noisy")
        file(WRITE "${program}" "#!${SH}\ncat '${EXPECTED}'\necho noise >&2\n")
    else()
        file(WRITE "${program}" "#!${SH}\necho 'You earned $0'\n")
    endif()
    file(CHMOD "${program}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    earnings_expect_answers("${program}" "a ${CASE} program")
elseif(CASE STREQUAL "unstripped")
    earnings_expect_stripped("${PROGRAM}")
elseif(CASE STREQUAL "listing")
    earnings_expect_listing("the listing" "b/earnings;man1/earnings.1" "man1/earnings.1;b/LICENSE")
elseif(CASE STREQUAL "unsaid")
    set(toolchain)
    if(TOOLCHAIN)
        set(toolchain -D "CMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}")
    endif()
    earnings_configure("${BUILD_DIR}/tests/unsaid" "earnings: never said" "never says so"
        -G "${GENERATOR}" ${toolchain} -D "CMAKE_CXX_COMPILER=${CXX}" -D BUILD_TESTING=OFF)
else()
    message(FATAL_ERROR "CASE is noisy, wrong, unstripped, listing or unsaid, not \"${CASE}\"")
endif()
message("common.cmake took the ${CASE} program")
