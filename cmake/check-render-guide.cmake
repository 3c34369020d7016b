# Checks cmake/render-guide.cmake on small guides of its own:
#   cmake -DRENDER=cmake/render-guide.cmake -DWORK=DIR -P check-render-guide.cmake
#
# A guide whose outputs order its sections differently, with a block for each output only and a
# numbered list, must give each output exactly its own lines; and each guide of the table below,
# which breaks one rule of the renderer's header, must be refused with the message that names
# the rule. WORK is a scratch folder.

cmake_minimum_required(VERSION 3.25)

foreach(var RENDER WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check-render-guide.cmake: -D${var}=... is missing")
  endif()
endforeach()
file(MAKE_DIRECTORY "${WORK}")
set(problems "")

# render(SOURCE RESULT ERROR): renders SOURCE, as text and as a manual page; RESULT is the exit
# status, ERROR what the renderer said.
function(render source result error)
  file(WRITE "${WORK}/guide.txt" "${source}")
  file(REMOVE "${WORK}/README.txt" "${WORK}/page.1" "${WORK}/page.txt")
  execute_process(COMMAND ${CMAKE_COMMAND} -DGUIDE=${WORK}/guide.txt -DVERSION=9.8.7
                          -DDATE=2026-01-02 -DTEXT=${WORK}/README.txt -DMAN=${WORK}/page.1
                          -DMAN_TEXT=${WORK}/page.txt -P ${RENDER}
                  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
  string(REGEX REPLACE "[ \n]+" " " err "${err}")
  set(${result} "${rc}" PARENT_SCOPE)
  set(${error} "${err}" PARENT_SCOPE)
endfunction()

# The good guide: ONE and TWO in opposite orders, a block in each output only, a numbered list.
string(CONCAT good
  "# a comment\n"
  "@text: TWO\n"
  "@text: ONE\n"
  "@man: ONE\n"
  "@man: TWO\n"
  "\n"
  "ONE\n"
  "    Both.\n"
  "\n"
  "@man\n"
  "    Manual page only.\n"
  "\n"
  "@text\n"
  "    Text only,\n"
  "    two lines.\n"
  "TWO\n"
  "@text\n"
  "    1. First step,\n"
  "       its second line.\n"
  "    2. Second step (see ONE).\n"
  "\n"
  "    tag\n"
  "        Body.\n"
  "\n"
  "@man\n"
  "        More of the body.\n")
string(CONCAT good_text
  "statics-clean 9.8.7: user's guide\n"
  "=================================\n"
  "\n"
  "TWO\n"
  "    1. First step,\n"
  "       its second line.\n"
  "    2. Second step (see ONE).\n"
  "\n"
  "    tag\n"
  "        Body.\n"
  "\n"
  "ONE\n"
  "    Both.\n"
  "\n"
  "    Text only,\n"
  "    two lines.\n")
string(CONCAT good_page_text
  "statics-clean 9.8.7: user's guide\n"
  "=================================\n"
  "\n"
  "ONE\n"
  "    Both.\n"
  "\n"
  "    Manual page only.\n"
  "\n"
  "TWO\n"
  "    tag\n"
  "        Body.\n"
  "\n"
  "        More of the body.\n")
string(CONCAT good_page
  ".SH \"ONE\"\nBoth.\n.PP\nManual page only.\n"
  ".SH \"TWO\"\n.TP\n\\fBtag\\fR\nBody.\n.IP\nMore of the body.\n")
render("${good}" rc err)
if(NOT rc EQUAL 0)
  string(APPEND problems "  the good guide was refused: ${err}\n")
else()
  file(READ "${WORK}/README.txt" text)
  file(READ "${WORK}/page.txt" page_text)
  file(READ "${WORK}/page.1" page)
  string(REGEX REPLACE "^([^\n]*\n)+\\.ad l\n" "" page "${page}")  # the page's header
  foreach(output text page_text page)
    if(NOT "${${output}}" STREQUAL "${good_${output}}")
      string(APPEND problems "  the good guide's ${output} is\n${${output}}\n  not\n${good_${output}}\n")
    endif()
  endforeach()
  # The numbered list, as a manual page shows it (the good guide has it in the text only).
  string(REPLACE "@text\n    1." "    1." numbered "${good}")
  render("${numbered}" rc err)
  file(READ "${WORK}/page.1" page)
  if(NOT rc EQUAL 0 OR NOT page MATCHES "\n\\.SH \"TWO\"\n\\.IP 1\\. 3\nFirst step,\nits second line\\.\n\\.IP 2\\. 3\n")
    string(APPEND problems "  a numbered list is not .IP N. 3 in the manual page: ${err}${page}\n")
  endif()
endif()

# Guides that break a rule, each as: what it breaks|the guide|the start of the renderer's message.
set(bad
  "a section in neither output|@text: A\nA\n    a\nB\n    b\n|the section \"B\" is named for neither output"
  "a section named that is not there|@text: A\n@man: A\n@man: B\nA\n    a\n|\"@man: B\" names no section"
  "a section named twice|@text: A\n@text: A\n@man: A\nA\n    a\n|guide.txt:2: \"A\" named twice for the text"
  "a section named after the first section|@text: A\n@man: A\nA\n    a\n@man: A\n|guide.txt:5: the sections of an output are named before the first section"
  "a mark inside a block|@text: A\n@man: A\nA\n    a\n@man\n    b\n|guide.txt:5: a mark that does not follow a blank line or a heading"
  "a mark before a blank line|@text: A\n@man: A\nA\n\n@man\n\n    b\n|guide.txt:6: not the first line of a block after the mark on line 5"
  "a mark before a heading|@text: A\n@man: A\nA\n    a\n\n@man\n  Sub\n|guide.txt:7: not the first line of a block after the mark on line 6"
  "a mark at the end|@text: A\n@man: A\nA\n    a\n\n@man\n|guide.txt:6: a mark with no block after it"
  "an unknown @ line|@text: A\n@man: A\nA\n    a\n\n@windows\n    b\n|guide.txt:6: a line that starts with \"@\" but is not"
  "text before the first section|@text: A\n@man: A\n    a\nA\n    b\n|guide.txt:3: text before the first section"
  "a reference to a section of the other output|@text: A\n@man: A\n@man: B\nA\n    a (see B)\nB\n    b\n|\"see B\" names no section of the text"
  "a numbered list's line at column 6|@text: A\n@man: A\nA\n    1. a\n      b\n|guide.txt:5: a numbered list's line at column 6"
  "a bullet in a numbered list|@text: A\n@man: A\nA\n    1. a\n    - b\n|guide.txt:5: a numbered list's line at column 4"
  "further text of a tagged paragraph left alone by its tag|@text: A\n@man: A\nA\n@man\n    tag\n        body\n\n        more\n|guide.txt:8: text at column 8 that does not follow a tagged paragraph"
)
foreach(case IN LISTS bad)
  string(REGEX MATCH "^([^|]*)[|]([^|]*)[|](.*)$" ignored "${case}")
  set(what "${CMAKE_MATCH_1}")
  string(REPLACE "\\n" "\n" source "${CMAKE_MATCH_2}")
  set(expected "${CMAKE_MATCH_3}")
  render("${source}" rc err)
  string(FIND "${err}" "${expected}" at)
  if(rc EQUAL 0 OR at EQUAL -1)
    string(APPEND problems "  ${what}: exit status ${rc}, \"${err}\", not \"${expected}\"\n")
  endif()
endforeach()

if(NOT problems STREQUAL "")
  message(FATAL_ERROR "cmake/render-guide.cmake:\n${problems}")
endif()
list(LENGTH bad count)
message(STATUS "render-guide.cmake renders the good guide as it should and refuses ${count} bad ones")
