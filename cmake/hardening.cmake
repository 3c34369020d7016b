# How the tool's binaries are compiled and linked, for every target of the project.
#
# On Linux, as Debian builds its packages: position-independent executables, the stack protector on
# every function with an array or an address taken, checked variants of the C library's string and
# I/O functions (_FORTIFY_SOURCE, which needs optimisation, so not in a Debug build), stack clash
# probes and control-flow protection where the compiler has them, and the relocations read-only
# after start-up with every symbol bound at once (full RELRO). Not in an instrumented build (the
# sanitizers or the fuzzer, see CMakeLists.txt), which brings its own instrumentation. The Windows
# executable keeps what the MinGW-w64 linker gives it: ASLR with high entropy (relocations kept)
# and DEP.
#
# Everywhere, for packages that come out the same from any checkout: the checkout's and the build
# folder's paths are written as "." and "build" into the debug information, and so into the build
# ID that stripping keeps. The Windows executable is linked with 0 as its header's time, so that
# build-win/statics-clean.exe is the same on every build; the packaged one carries the time that
# CPack's strip stamps there, from SOURCE_DATE_EPOCH.
#
# .ci/check-packages checks the result on the packaged binaries.

include(CheckCXXCompilerFlag)
include(CheckPIESupported)

# The later map wins where both match, so the build folder may lie inside the checkout.
add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}=."
                    "-ffile-prefix-map=${PROJECT_BINARY_DIR}=build")

if(MINGW)
  add_link_options(-Wl,--dynamicbase -Wl,--high-entropy-va -Wl,--nxcompat
                   -Wl,--no-insert-timestamp)
elseif(NOT WIN32 AND NOT APPLE AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang"
       AND NOT STATICS_CLEAN_INSTRUMENTED)
  check_pie_supported(LANGUAGES CXX)
  if(NOT CMAKE_CXX_LINK_PIE_SUPPORTED)
    message(FATAL_ERROR "The linker cannot make position-independent executables")
  endif()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)

  add_compile_options(-fstack-protector-strong)
  # Level 3 also checks objects whose size is known only at run time (GCC 12, Clang 9 and later);
  # a C library older than 2.34 treats it as 2.
  if((CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
     OR (CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 9))
    set(STATICS_CLEAN_FORTIFY 3)
  else()
    set(STATICS_CLEAN_FORTIFY 2)
  endif()
  set(STATICS_CLEAN_OPTIMISED "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  add_compile_options("$<${STATICS_CLEAN_OPTIMISED}:-U_FORTIFY_SOURCE>"
                      "$<${STATICS_CLEAN_OPTIMISED}:-D_FORTIFY_SOURCE=${STATICS_CLEAN_FORTIFY}>")
  foreach(flag -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "STATICS_CLEAN_HAS${flag}" STATICS_CLEAN_HAS_FLAG)
    check_cxx_compiler_flag(${flag} ${STATICS_CLEAN_HAS_FLAG})
    if(${${STATICS_CLEAN_HAS_FLAG}})
      add_compile_options(${flag})
    endif()
  endforeach()
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
