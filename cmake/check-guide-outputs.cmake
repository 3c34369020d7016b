# Checks that each output of the user's guide opens as its reader needs it:
#   cmake -DTEXT=README.txt -P check-guide-outputs.cmake
#   cmake -DMAN=statics-clean.1 [-DGROFF=groff] -P check-guide-outputs.cmake
#
# README.txt is read by one who has unzipped the tool on Windows and will double-click it. Its
# first screen, the first 30 lines (what Notepad or a console window shows before one scrolls),
# must hold the first run step by step: statics-clean.exe put beside staidx0.mul and
# statics0.mul, todelete.txt written with Notepad, the double-click and what Windows may say to
# it, what the console window shows, that it stays open until Enter is pressed, and the new pair
# (staidx0_n.mul, statics0_n.mul) and how to put it in place. No line of README.txt may speak of
# what only Linux has: standard input from /dev/null, signals, sockets, named or broken pipes, a
# terminal, pipes to other programs, man.
#
# The manual page keeps a manual page's sections: NAME (in the form whatis reads), SYNOPSIS and
# DESCRIPTION first, and FILES, EXIT STATUS and EXAMPLES; groff, when GROFF is given, renders it
# with every warning on and gives none.
#
# Text is compared with its line ends and runs of blanks taken as one blank, so that a phrase
# may be wrapped anywhere.

cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED TEXT AND NOT DEFINED MAN)
  message(FATAL_ERROR "check-guide-outputs.cmake: give -DTEXT=README.txt or -DMAN=statics-clean.1")
endif()
set(problems "")

if(DEFINED TEXT)
  file(STRINGS "${TEXT}" lines)
  list(LENGTH lines count)
  if(count LESS 30)
    message(FATAL_ERROR "${TEXT}: only ${count} lines")
  endif()
  list(SUBLIST lines 0 30 first_screen)
  string(JOIN " " first_screen ${first_screen})
  string(JOIN " " whole ${lines})
  foreach(var first_screen whole)
    string(REPLACE "\r" "" ${var} "${${var}}")
    string(REGEX REPLACE "[ ]+" " " ${var} "${${var}}")
  endforeach()

  # What the first screen must say, each as: what it is|a pattern that says it.
  set(needs
    "the executable|statics-clean\\.exe"
    "the folder of the map files|folder[^.]* staidx0\\.mul and statics0\\.mul"
    "the list|todelete\\.txt"
    "Notepad|Notepad"
    "the double-click|[Dd]ouble-click statics-clean\\.exe"
    "what Windows may say first|\"Windows protected your PC\""
    "the console window|console window"
    "the count it shows|items deleted!"
    "the wait for Enter|stays open until you press Enter"
    "the new index|staidx0_n\\.mul"
    "the new data file|statics0_n\\.mul"
    "how to put the new pair in place|rename staidx0_n\\.mul to staidx0\\.mul and statics0_n\\.mul to statics0\\.mul"
  )
  foreach(need IN LISTS needs)
    string(REGEX MATCH "^([^|]*)[|](.*)$" what "${need}")
    set(what "${CMAKE_MATCH_1}")
    set(pattern "${CMAKE_MATCH_2}")
    if(NOT first_screen MATCHES "${pattern}")
      string(APPEND problems "  its first 30 lines do not say ${what} (/${pattern}/)\n")
    endif()
  endforeach()

  # Words of what only Linux has, each as: what it is|a pattern of its words.
  set(linux_only
    "standard input from /dev/null|/dev/null"
    "a signal|[Ss]ignal|SIG[A-Z]|[^A-Za-z]HUP[^A-Za-z]"
    "a socket|[Ss]ocket"
    "a named or broken pipe|[Nn]amed pipe|[Bb]roken pipe"
    "a pipe to or from another program|statics-clean [|<]|[|] head"
    "a terminal|[Tt]erminal"
    "man|(^|[^A-Za-z])man [a-z]|statics-clean\\(1\\)"
  )
  foreach(word IN LISTS linux_only)
    string(REGEX MATCH "^([^|]*)[|](.*)$" what "${word}")
    set(what "${CMAKE_MATCH_1}")
    set(pattern "${CMAKE_MATCH_2}")
    string(REGEX MATCH "${pattern}" found "${whole}")
    if(NOT found STREQUAL "")
      string(APPEND problems "  it speaks of ${what}, which only Linux has: \"${found}\"\n")
    endif()
  endforeach()

  if(NOT problems STREQUAL "")
    message(FATAL_ERROR "${TEXT}, for one who double-clicks the tool on Windows:\n${problems}"
                        "(doc/guide.txt: its QUICK START, and \"@man\" before a block that only "
                        "Linux needs)")
  endif()
  message(STATUS "${TEXT}: its first screen has the first run, and it has no word of Linux's own")
endif()

if(DEFINED MAN)
  file(STRINGS "${MAN}" page)
  set(sections "")
  set(name_line "")
  set(after_name FALSE)
  foreach(line IN LISTS page)
    if(line MATCHES "^\\.SH \"?([^\"]*)\"?$")
      list(APPEND sections "${CMAKE_MATCH_1}")
      set(after_name FALSE)
      if(CMAKE_MATCH_1 STREQUAL "NAME")
        set(after_name TRUE)
      endif()
    elseif(after_name AND NOT line MATCHES "^\\.")
      string(APPEND name_line "${line} ")
    endif()
  endforeach()
  list(JOIN sections ", " shown)
  list(SUBLIST sections 0 3 first)
  if(NOT first STREQUAL "NAME;SYNOPSIS;DESCRIPTION")
    string(APPEND problems "  its first sections are not NAME, SYNOPSIS, DESCRIPTION: ${shown}\n")
  endif()
  foreach(section "FILES" "EXIT STATUS" "EXAMPLES")
    list(FIND sections "${section}" index)
    if(index LESS 3)
      string(APPEND problems "  it has no section ${section} after DESCRIPTION: ${shown}\n")
    endif()
  endforeach()
  if(NOT name_line MATCHES "^statics\\\\-clean \\\\- [^ ]")
    string(APPEND problems "  its NAME is not \"statics-clean - what it does\": ${name_line}\n")
  endif()
  if(DEFINED GROFF)
    execute_process(COMMAND "${GROFF}" -ww -man -z -Tutf8 "${MAN}"
                    RESULT_VARIABLE rc ERROR_VARIABLE warnings)
    if(NOT rc EQUAL 0 OR NOT warnings STREQUAL "")
      string(APPEND problems "  groff -ww (exit status ${rc}) warns:\n${warnings}")
    endif()
  endif()
  if(NOT problems STREQUAL "")
    message(FATAL_ERROR "${MAN}, the manual page:\n${problems}")
  endif()
  if(DEFINED GROFF)
    message(STATUS "${MAN}: ${shown}; groff renders it without a warning")
  else()
    message(STATUS "${MAN}: ${shown}; not rendered (no groff given)")
  endif()
endif()
