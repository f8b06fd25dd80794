# Read by cpack (CPACK_PROJECT_CONFIG_FILE): each Debian package's description with its own
# synopsis as the first line. CPackDeb puts CPACK_PACKAGE_DESCRIPTION_SUMMARY before every
# component's description unless it is the default summary; made the default here, it is not
# repeated, and the main package keeps the description it has always had.
set(CPACK_DEFAULT_PACKAGE_DESCRIPTION_SUMMARY "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}")
set(CPACK_DEBIAN_MAIN_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\n${CPACK_PACKAGE_DESCRIPTION}")
