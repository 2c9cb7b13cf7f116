# SPDX-License-Identifier: MIT
# Run by the target package_source, with SOURCE_DIR, BUILD_DIR and PROJECT_VERSION: makes
# earnings-<version>.tar.gz in BUILD_DIR, the last commit as `git archive` gives it under one top
# directory earnings-<version>/, with the packages' version (changelog.cmake), whoever owns the
# checkout.
include("${CMAKE_CURRENT_LIST_DIR}/changelog.cmake")
earnings_package_version("${SOURCE_DIR}" "${PROJECT_VERSION}" version)
execute_process(COMMAND "${GIT_EXECUTABLE}" -c "safe.directory=${SOURCE_DIR}" -C "${SOURCE_DIR}"
    archive --format=tar.gz --prefix=earnings-${version}/
    --output=${BUILD_DIR}/earnings-${version}.tar.gz HEAD COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "earnings-${version}.tar.gz, from the last commit")
