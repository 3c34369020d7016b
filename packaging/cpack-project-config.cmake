# Read by cpack before it makes each package (CPACK_PROJECT_CONFIG_FILE).

# The tarball holds the portable install, the one component that a plain install leaves out.
if(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_STATICS_CLEAN_BINARY_DIR};statics-clean;portable;/")
endif()
