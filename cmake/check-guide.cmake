# Checks that the user's guide names every message the tool's code can show:
#   cmake -DGUIDE=doc/guide.txt -DSOURCES=src -P check-guide.cmake
#
# The messages are built from string literals, pieces of text between the parts that vary. Every
# literal of the C++ files under SOURCES that holds at least two words (two runs of letters with a
# space between them), once printf conversions and escapes are taken out, must be found in the
# guide, where spaces and line ends count alike, so that a message may be wrapped there. Comments
# are not read. A literal that the tool never shows is listed in "unshown" below, with the reason.
# Fails with each missing piece of text and where it is, so that a new message cannot land
# without its entry in the guide.

cmake_minimum_required(VERSION 3.25)

# Text that is in the code but never reaches the user.
set(unshown
  # The reason of a lock held by another run; the tool shows its own message instead.
  "locked by another process"
  # The journal file's first line, in its two versions, and the shapes of its second.
  "statics-clean journal 1" "statics-clean journal 2"
  "commit data #:#:# index #:#:# earlier #:#:# crc=%" "commit data #:#:# index #:#:# earlier none crc=%"
  "commit data #:$ index #:$ earlier #:$ crc=%" "commit data #:$ index #:$ earlier none crc=%"
  # The names of the folder's states, for the tests.
  "journal only" "commit ready" "earlier data aside" "new data in place" "new pair in place"
)

file(READ "${GUIDE}" guide)
# Its comments and its "@" lines, which say what goes where, are in neither output.
string(REGEX REPLACE "(^|\n)[#@][^\n]*" "\\1" guide "${guide}")
string(REGEX REPLACE "[ \n]+" " " guide "${guide}")

file(GLOB_RECURSE files LIST_DIRECTORIES false "${SOURCES}/*.cc" "${SOURCES}/*.h")
list(SORT files)
if(NOT files)
  message(FATAL_ERROR "no C++ files under ${SOURCES}")
endif()
string(ASCII 1 semicolon)
# Square brackets stand in for themselves too: one left open in a line would keep CMake from
# splitting the lines after it into a list.
string(ASCII 2 opening)
string(ASCII 3 closing)
set(missing "")
set(checked 0)
foreach(file IN LISTS files)
  file(READ "${file}" code)
  string(REPLACE ";" "${semicolon}" code "${code}")
  string(REPLACE "[" "${opening}" code "${code}")
  string(REPLACE "]" "${closing}" code "${code}")
  string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" "" code "${code}")  # block comments
  string(REPLACE "\n" ";" lines "${code}")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    # The tokens that matter, left to right: a string literal, a character literal, or a comment,
    # which runs to the end of the line.
    string(REGEX MATCHALL "\"([^\"\\\\]|\\\\.)*\"|'([^'\\\\]|\\\\.)*'|//.*" tokens "${line}")
    foreach(token IN LISTS tokens)
      if(NOT token MATCHES "^\"")
        continue()
      endif()
      string(REGEX REPLACE "^\"(.*)\"$" "\\1" text "${token}")
      string(REGEX REPLACE "\\\\[nrt]" " " text "${text}")
      string(REGEX REPLACE "\\\\(.)" "\\1" text "${text}")
      string(REGEX REPLACE "%[-+ #0-9.*]*(hh|h|ll|l|z|j|t|L)?[diouxXeEfgGcsp%]" " " text "${text}")
      string(REPLACE "${semicolon}" ";" text "${text}")
      string(REPLACE "${opening}" "[" text "${text}")
      string(REPLACE "${closing}" "]" text "${text}")
      string(REGEX REPLACE "[ ]+" " " text "${text}")
      string(STRIP "${text}" text)
      if(NOT text MATCHES "[A-Za-z]+ [A-Za-z]+")
        continue()
      endif()
      list(FIND unshown "${text}" index)
      if(NOT index EQUAL -1)
        continue()
      endif()
      math(EXPR checked "${checked} + 1")
      string(FIND "${guide}" "${text}" at)
      if(at EQUAL -1)
        file(RELATIVE_PATH name "${SOURCES}/.." "${file}")
        string(APPEND missing "  ${name}:${number}: \"${text}\"\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(NOT missing STREQUAL "")
  message(FATAL_ERROR "The guide (${GUIDE}) lacks these messages of the code; add each under "
                      "MESSAGES, as the comment at the top of the guide says:\n${missing}")
endif()
message(STATUS "The guide names all ${checked} pieces of message text of the code.")
