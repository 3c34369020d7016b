# Install rules and packages.
#
#   cmake --install build --prefix DIR      bin/statics-clean and share/doc/statics-clean/README.md
#   cpack --config build/CPackConfig.cmake  statics-clean-VERSION-linux-ARCH.tar.gz and
#                                           statics-clean_VERSION_ARCH.deb
# and from a Windows build, bin/statics-clean.exe with bin/README.txt beside it, and
# statics-clean-VERSION-win64.zip. The version is the project's, set once in CMakeLists.txt.

include(GNUInstallDirs)

# The date of this version, from its entry in CHANGELOG.md.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md STATICS_CLEAN_VERSION_HEADING
     REGEX "^## ${PROJECT_VERSION} - [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
if(NOT STATICS_CLEAN_VERSION_HEADING)
  message(FATAL_ERROR "CHANGELOG.md has no entry \"## ${PROJECT_VERSION} - YYYY-MM-DD\" for the "
                      "project's version")
endif()
string(REGEX REPLACE "^.* - " "" STATICS_CLEAN_RELEASE_DATE "${STATICS_CLEAN_VERSION_HEADING}")

install(TARGETS statics-clean RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The README, headed with the version. On Windows it is a .txt file with CR LF line ends, which
# opens with a double-click; elsewhere it stays Markdown, with the package's other documents.
file(READ ${PROJECT_SOURCE_DIR}/README.md STATICS_CLEAN_README)
string(REGEX REPLACE "^# statics-clean\n" "# statics-clean ${PROJECT_VERSION}\n"
       STATICS_CLEAN_README "${STATICS_CLEAN_README}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
if(WIN32)
  string(REPLACE "\n" "\r\n" STATICS_CLEAN_README "${STATICS_CLEAN_README}")
  file(WRITE ${PROJECT_BINARY_DIR}/package/README.txt "${STATICS_CLEAN_README}")
  install(FILES ${PROJECT_BINARY_DIR}/package/README.txt DESTINATION ${CMAKE_INSTALL_BINDIR})
else()
  file(WRITE ${PROJECT_BINARY_DIR}/package/README.md "${STATICS_CLEAN_README}")
  install(FILES ${PROJECT_BINARY_DIR}/package/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME statics-clean)
set(CPACK_PACKAGE_VENDOR statics-clean)
set(CPACK_PACKAGE_CONTACT "statics-clean developers <maintainers@statics-clean.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# The long description, in lines short enough for a package manager to show as they are.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Reads the item IDs listed in todelete.txt and writes a cleaned copy of a\n"
       "pair of static map files, staidx0.mul and statics0.mul, as staidx0_n.mul\n"
       "and statics0_n.mul: every record of a listed item is left out and the rest\n"
       "are packed in the order of the index. The originals are only read. The new\n"
       "pair replaces an earlier one whole or not at all, and is on disk to stay\n"
       "once the tool prints its count. Run it in the folder of the map files; it\n"
       "takes no arguments.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  set(CPACK_GENERATOR TGZ DEB)
  string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" CPACK_SYSTEM_NAME)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Depends: the shared libraries the executable needs, as dpkg-shlibdeps finds them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
