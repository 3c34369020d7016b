# Install rules, and the packages CPack makes: the .deb and the tarball from a Linux build, the
# ZIP from a Windows one. README.md tells users what each holds; .ci/check-packages lists their
# files and checks them. The headers of packaging/cpack-project-config.cmake and
# packaging/cpack-post-build.cmake say how a package comes out the same from any checkout.

include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(STATICS_CLEAN_PACKAGE_DIR ${PROJECT_BINARY_DIR}/package)
set(CPACK_PACKAGE_NAME statics-clean)
set(CPACK_PACKAGE_VENDOR "the statics-clean developers")
set(CPACK_PACKAGE_CONTACT "statics-clean developers <maintainers@statics-clean.invalid>")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
             ${PROJECT_SOURCE_DIR}/packaging/xxhash-license.txt)

# The date of this version, from its entry in CHANGELOG.md: the manual page's date, and the
# packages' file times where no commit gives them.
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md STATICS_CLEAN_VERSION_HEADING
     REGEX "^## ${PROJECT_VERSION} - [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
if(NOT STATICS_CLEAN_VERSION_HEADING)
  message(FATAL_ERROR "CHANGELOG.md has no entry \"## ${PROJECT_VERSION} - YYYY-MM-DD\" for the "
                      "project's version")
endif()
string(REGEX REPLACE "^.* - " "" STATICS_CLEAN_RELEASE_DATE "${STATICS_CLEAN_VERSION_HEADING}")

# The binary of a tool that has no other installed files, stripped as Debian strips it when a
# package is made (the comment and note sections name only the compiler).
function(statics_clean_install_binary target destination component)
  install(TARGETS ${target} RUNTIME DESTINATION ${destination} ${ARGN} COMPONENT ${component})
  if(NOT WIN32)
    get_target_property(name ${target} OUTPUT_NAME)
    if(NOT name)
      set(name ${target})
    endif()
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                        --remove-section=.note
                        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/${name}\"
                        COMMAND_ERROR_IS_FATAL ANY)
      endif()" ${ARGN} COMPONENT ${component})
  endif()
endfunction()

# The licences, as each package wants them: LICENSE, and the notice of xxHash, whose code every
# binary compiles in (CMakeLists.txt) and whose BSD-2-Clause licence wants its notice shipped with
# the binary. The tarball's LICENSE and the ZIP's LICENSE.txt give LICENSE, then that notice.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE STATICS_CLEAN_LICENSE)
# xxhash.h 0.8.1's opening comment (Debian 12), to copy again when that header's version changes.
file(READ ${PROJECT_SOURCE_DIR}/packaging/xxhash-license.txt STATICS_CLEAN_XXHASH_NOTICE)
string(CONCAT STATICS_CLEAN_LICENSES "${STATICS_CLEAN_LICENSE}"
       "\nstatics-clean's executable holds code of xxHash, compiled in from its header, which\n"
       "carries this notice:\n\n" "${STATICS_CLEAN_XXHASH_NOTICE}")
if(WIN32)
  string(REPLACE "\n" "\r\n" STATICS_CLEAN_LICENSES_CRLF "${STATICS_CLEAN_LICENSES}")
  file(WRITE ${STATICS_CLEAN_PACKAGE_DIR}/LICENSE.txt "${STATICS_CLEAN_LICENSES_CRLF}")
else()
  file(WRITE ${STATICS_CLEAN_PACKAGE_DIR}/LICENSE "${STATICS_CLEAN_LICENSES}")
  # Debian's machine-readable copyright file, each licence's text as the text of its License
  # field: its lines indented by a space, and a blank line written ".".
  function(statics_clean_dep5_text text out)
    string(STRIP "${text}" text)
    string(REPLACE "\n\n" "\n.\n" text "${text}")
    string(REPLACE "\n" "\n " text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
  endfunction()
  string(REGEX MATCH "Copyright \\(c\\) [^\n]*" STATICS_CLEAN_COPYRIGHT "${STATICS_CLEAN_LICENSE}")
  string(REGEX REPLACE "^Copyright \\(c\\) " "" STATICS_CLEAN_COPYRIGHT "${STATICS_CLEAN_COPYRIGHT}")
  string(REGEX REPLACE "^MIT License\n\n" "" STATICS_CLEAN_LICENSE_TEXT "${STATICS_CLEAN_LICENSE}")
  string(REGEX REPLACE "^Copyright [^\n]*\n\n" "" STATICS_CLEAN_LICENSE_TEXT
         "${STATICS_CLEAN_LICENSE_TEXT}")
  statics_clean_dep5_text("${STATICS_CLEAN_LICENSE_TEXT}" STATICS_CLEAN_LICENSE_TEXT)
  # xxHash's: its copyright line, and its licence from "Redistribution" to the disclaimer's end.
  string(REGEX MATCH "Copyright \\(C\\) [^\n]*" STATICS_CLEAN_XXHASH_COPYRIGHT
         "${STATICS_CLEAN_XXHASH_NOTICE}")
  string(REGEX REPLACE "^Copyright \\(C\\) " "" STATICS_CLEAN_XXHASH_COPYRIGHT
         "${STATICS_CLEAN_XXHASH_COPYRIGHT}")
  string(REGEX MATCH "Redistribution and use.*SUCH DAMAGE\\." STATICS_CLEAN_XXHASH_LICENSE_TEXT
         "${STATICS_CLEAN_XXHASH_NOTICE}")
  if(NOT STATICS_CLEAN_XXHASH_COPYRIGHT OR NOT STATICS_CLEAN_XXHASH_LICENSE_TEXT)
    message(FATAL_ERROR "packaging/xxhash-license.txt lacks the copyright line or the licence of "
                        "xxhash.h's opening comment")
  endif()
  statics_clean_dep5_text("${STATICS_CLEAN_XXHASH_LICENSE_TEXT}" STATICS_CLEAN_XXHASH_LICENSE_TEXT)
  file(WRITE ${STATICS_CLEAN_PACKAGE_DIR}/copyright
       "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
       "Upstream-Name: statics-clean\n"
       "\n"
       "Files: *\n"
       "Copyright: ${STATICS_CLEAN_COPYRIGHT}\n"
       "License: Expat\n"
       " ${STATICS_CLEAN_LICENSE_TEXT}\n"
       "\n"
       "Files: xxhash.h\n"
       "Copyright: ${STATICS_CLEAN_XXHASH_COPYRIGHT}\n"
       "License: BSD-2-Clause\n"
       "Comment: xxHash's header, whose code is compiled into statics-clean.\n"
       "\n"
       "License: BSD-2-Clause\n"
       " ${STATICS_CLEAN_XXHASH_LICENSE_TEXT}\n")
endif()

if(WIN32)
  # The ZIP: one folder, with the executable and what a user double-clicks beside it.
  statics_clean_install_binary(statics-clean . tool)
  install(FILES ${PROJECT_BINARY_DIR}/doc/README.txt ${STATICS_CLEAN_PACKAGE_DIR}/LICENSE.txt
          DESTINATION . COMPONENT tool)
else()
  # For the changelog below, and the manual page (doc/CMakeLists.txt).
  find_program(STATICS_CLEAN_GZIP gzip REQUIRED)

  # The Debian changelog of a native package, from CHANGELOG.md, compressed as Debian wants it.
  add_custom_command(
    OUTPUT ${STATICS_CLEAN_PACKAGE_DIR}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -DCHANGELOG=${PROJECT_SOURCE_DIR}/CHANGELOG.md
            -DOUTPUT=${STATICS_CLEAN_PACKAGE_DIR}/changelog -DPACKAGE=statics-clean
            "-DMAINTAINER=${CPACK_PACKAGE_CONTACT}" -P ${PROJECT_SOURCE_DIR}/cmake/debian-changelog.cmake
    COMMAND ${STATICS_CLEAN_GZIP} -9nf ${STATICS_CLEAN_PACKAGE_DIR}/changelog
    DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/cmake/debian-changelog.cmake
    COMMENT "Writing the Debian changelog from CHANGELOG.md" VERBATIM)
  add_custom_target(statics-clean-changelog ALL DEPENDS ${STATICS_CLEAN_PACKAGE_DIR}/changelog.gz)

  # The .deb, and a plain install.
  statics_clean_install_binary(statics-clean ${CMAKE_INSTALL_BINDIR} tool)
  install(FILES ${PROJECT_BINARY_DIR}/doc/statics-clean.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tool)
  install(FILES ${STATICS_CLEAN_PACKAGE_DIR}/copyright ${STATICS_CLEAN_PACKAGE_DIR}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT tool)

  # The tarball, for any Linux: the tool linked statically, so that it needs nothing of the system
  # it runs on (no C library of a given version, no C++ library), position-independent all the
  # same. A linker warning fails the link: the C library warns of the functions whose static
  # versions would load parts of it at run time after all. Only the tarball needs it, so a plain
  # build leaves it out: it is built when the tarball is made (cpack, or an install of the
  # component portable), or on its own with --target statics-clean-portable.
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND STATICS_CLEAN_INSTRUMENTED)
    # The sanitizers' run-time libraries are shared: no static binary, and no tarball.
    install(CODE "message(FATAL_ERROR \"The tarball's binary is linked statically, which an \"
                                      \"instrumented build cannot do: make the packages from a \"
                                      \"build without -fsanitize= and STATICS_CLEAN_SANITIZE.\")"
            COMPONENT portable EXCLUDE_FROM_ALL)
  elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    add_executable(statics-clean-portable EXCLUDE_FROM_ALL src/main.cc)
    target_link_libraries(statics-clean-portable PRIVATE statics_clean_core)
    target_compile_options(statics-clean-portable PRIVATE ${STATICS_CLEAN_WARNINGS})
    set_target_properties(statics-clean-portable PROPERTIES
                          OUTPUT_NAME statics-clean
                          RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/portable)
    if(CMAKE_POSITION_INDEPENDENT_CODE)
      # Not through the target's property, which would add -pie after -static-pie and so undo it.
      set_property(TARGET statics-clean-portable PROPERTY POSITION_INDEPENDENT_CODE)
      target_compile_options(statics-clean-portable PRIVATE -fPIE)
      target_link_options(statics-clean-portable PRIVATE -static-pie)
    else()
      target_link_options(statics-clean-portable PRIVATE -static)
    endif()
    target_link_options(statics-clean-portable PRIVATE -Wl,--fatal-warnings)
    # Built (or brought up to date) before it is installed, as the first step of the component.
    install(CODE "execute_process(COMMAND \"${CMAKE_COMMAND}\" --build \"${PROJECT_BINARY_DIR}\"
                                          --target statics-clean-portable
                                          --config \"\${CMAKE_INSTALL_CONFIG_NAME}\"
                                  COMMAND_ERROR_IS_FATAL ANY)"
            COMPONENT portable EXCLUDE_FROM_ALL)
    statics_clean_install_binary(statics-clean-portable ${CMAKE_INSTALL_BINDIR} portable
                                 EXCLUDE_FROM_ALL)
    install(FILES ${PROJECT_BINARY_DIR}/doc/statics-clean.1
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT portable EXCLUDE_FROM_ALL)
    install(FILES ${STATICS_CLEAN_PACKAGE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
            DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT portable EXCLUDE_FROM_ALL)
  endif()
endif()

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
# Read by cpack, once per package: what each package holds, and the file times.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/cpack-project-config.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/cpack-post-build.cmake)
set(CPACK_STATICS_CLEAN_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_STATICS_CLEAN_BINARY_DIR ${PROJECT_BINARY_DIR})
set(CPACK_STATICS_CLEAN_RELEASE_DATE ${STATICS_CLEAN_RELEASE_DATE})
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
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()
include(CPack)
