# Read by cpack (CPACK_PROJECT_CONFIG_FILE) before it builds the two packages.
#
# The relations set for the main package (CPACK_DEBIAN_PACKAGE_DEPENDS, _RECOMMENDS, _SUGGESTS) are
# its alone: CPackDeb would give them to every component that has none of its own, and the
# file-manager package needs no font and no Qt plugin.
foreach(relation DEPENDS RECOMMENDS SUGGESTS)
  if(DEFINED CPACK_DEBIAN_PACKAGE_${relation})
    set(CPACK_DEBIAN_MAIN_PACKAGE_${relation} "${CPACK_DEBIAN_PACKAGE_${relation}}")
    unset(CPACK_DEBIAN_PACKAGE_${relation})
  endif()
endforeach()
# Each package's description with its own synopsis as the first line. CPackDeb puts
# CPACK_PACKAGE_DESCRIPTION_SUMMARY before every component's description unless it is the default
# summary; made the default here, it is not repeated, and the main package keeps the description it
# has always had.
set(CPACK_DEFAULT_PACKAGE_DESCRIPTION_SUMMARY "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}")
set(CPACK_DEBIAN_MAIN_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\n${CPACK_PACKAGE_DESCRIPTION}")
