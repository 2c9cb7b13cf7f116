# SPDX-License-Identifier: MIT
# Run by cpack before it installs the project into a package's staging directory. That install
# rewrites the build tree's install_manifest.txt, which the uninstall target reads: put the one
# from the last real install aside, for cpack_after_install.cmake to put back.
set(manifest "${CPACK_EARNINGS_BINARY_DIR}/install_manifest.txt")
if(EXISTS "${manifest}.kept")
    # Left by a cpack run that failed half way: it is still the one from the last real install.
    file(REMOVE "${manifest}")
elseif(EXISTS "${manifest}")
    file(RENAME "${manifest}" "${manifest}.kept")
endif()
