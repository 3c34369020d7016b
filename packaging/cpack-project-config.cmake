# Read by cpack before it makes each package (CPACK_PROJECT_CONFIG_FILE).

# The tarball holds the portable install, the one component that a plain install leaves out.
if(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_STATICS_CLEAN_BINARY_DIR};statics-clean;portable;/")
endif()

# Every file time in a package is one time: SOURCE_DATE_EPOCH if it is set, else the time of the
# commit built (so that every checkout of a commit makes the same packages), else, outside a git
# checkout, noon UTC on the day of the version in CHANGELOG.md. cpack's archives and the .deb take
# their times from SOURCE_DATE_EPOCH.
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(epoch "")
  find_program(STATICS_CLEAN_GIT git)
  if(STATICS_CLEAN_GIT)
    execute_process(COMMAND ${STATICS_CLEAN_GIT} -C "${CPACK_STATICS_CLEAN_SOURCE_DIR}"
                            log -1 --format=%ct HEAD
                    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                    RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
      set(epoch "")
    endif()
  endif()
  if(epoch STREQUAL "")
    include(${CPACK_STATICS_CLEAN_SOURCE_DIR}/cmake/date.cmake)
    statics_clean_days_since_epoch(days ${CPACK_STATICS_CLEAN_RELEASE_DATE})
    math(EXPR epoch "${days} * 86400 + 43200")
    message(STATUS "statics-clean: no git commit at hand; file times from the version's date")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()
