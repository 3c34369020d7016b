# Run by cpack once it has made a package (CPACK_POST_BUILD_SCRIPTS), before it copies the package
# out and writes its checksum: writes a .tar.gz or .zip again with its entries sorted by name,
# owned by root, with the file times of SOURCE_DATE_EPOCH and no other time in it, and sets the
# modes in the outer headers of a .deb (packaging/normalize-archive.py). cpack's own archives list
# a folder's files in the order the file system gives and record the builder as their owner, and
# its .deb takes the modes of the builder's umask.
find_program(STATICS_CLEAN_PYTHON3 python3)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.(tar\\.gz|zip|deb)$")
    if(NOT STATICS_CLEAN_PYTHON3)
      message(FATAL_ERROR "Making ${package} the same on every build needs python3")
    endif()
    execute_process(COMMAND ${STATICS_CLEAN_PYTHON3}
                            ${CPACK_STATICS_CLEAN_SOURCE_DIR}/packaging/normalize-archive.py
                            "${package}" "$ENV{SOURCE_DATE_EPOCH}"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
