# Writes the Debian changelog of a native package from CHANGELOG.md, so that each change is
# written once:
#   cmake -DCHANGELOG=CHANGELOG.md -DOUTPUT=changelog -DPACKAGE=name -DMAINTAINER="Name <address>"
#         -P debian-changelog.cmake
#
# CHANGELOG.md lists the versions oldest first, each as "## VERSION - YYYY-MM-DD" followed by its
# changes, each a "- " item whose further lines are indented by two spaces, 78 columns at most.
# Anything else (the title, a paragraph) is left out. The Debian changelog lists the versions
# newest first, each change as a "  * " item, dated at noon UTC of the version's day.

cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/date.cmake)

file(READ "${CHANGELOG}" text)
if(text MATCHES "\r")
  message(FATAL_ERROR "${CHANGELOG}: CR characters; the file has LF line ends")
endif()
# A semicolon would split the list of lines.
string(ASCII 1 semicolon)
string(REPLACE ";" "${semicolon}" text "${text}")
string(REPLACE "\n" ";" lines "${text}")

set(weekdays Thu Fri Sat Sun Mon Tue Wed)
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)

set(entries "")      # the finished entries, newest first
set(entry "")        # the entry being read
set(version "")
set(date "")
set(changes 0)
set(number 0)
macro(finish_entry)
  if(NOT version STREQUAL "")
    if(changes EQUAL 0)
      message(FATAL_ERROR "${CHANGELOG}: version ${version} lists no change")
    endif()
    statics_clean_days_since_epoch(days ${date})
    math(EXPR weekday "${days} % 7")
    list(GET weekdays ${weekday} weekday)
    string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" unused "${date}")
    set(year ${CMAKE_MATCH_1})
    set(month ${CMAKE_MATCH_2})
    set(day ${CMAKE_MATCH_3})
    string(REGEX REPLACE "^0" "" month "${month}")
    string(REGEX REPLACE "^0" "" day "${day}")
    math(EXPR month "${month} - 1")
    list(GET months ${month} month)
    string(APPEND entry "\n -- ${MAINTAINER}  ${weekday}, ${day} ${month} ${year} 12:00:00 +0000\n")
    if(entries STREQUAL "")
      set(entries "${entry}")
    else()
      set(entries "${entry}\n${entries}")
    endif()
  endif()
endmacro()

set(in_item FALSE)
foreach(line IN LISTS lines)
  math(EXPR number "${number} + 1")
  string(LENGTH "${line}" length)
  if(length GREATER 78)
    message(FATAL_ERROR "${CHANGELOG}:${number}: longer than 78 columns")
  endif()
  if(line MATCHES "^## ")
    if(NOT line MATCHES "^## ([0-9]+\\.[0-9]+\\.[0-9]+) - ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])$")
      message(FATAL_ERROR "${CHANGELOG}:${number}: not \"## VERSION - YYYY-MM-DD\"")
    endif()
    set(next_version ${CMAKE_MATCH_1})
    set(next_date ${CMAKE_MATCH_2})
    # Debian wants each entry later than the one before.
    if(NOT date STREQUAL "" AND NOT next_date STRGREATER date)
      message(FATAL_ERROR "${CHANGELOG}:${number}: ${next_version} is dated ${next_date}, not after "
                          "${version} (${date})")
    endif()
    finish_entry()
    set(version ${next_version})
    set(date ${next_date})
    set(entry "${PACKAGE} (${version}) unstable; urgency=medium\n\n")
    set(changes 0)
    set(in_item FALSE)
  elseif(NOT version STREQUAL "" AND line MATCHES "^- (.*)$")
    string(APPEND entry "  * ${CMAKE_MATCH_1}\n")
    math(EXPR changes "${changes} + 1")
    set(in_item TRUE)
  elseif(in_item AND line MATCHES "^  ([^ ].*)$")
    string(APPEND entry "    ${CMAKE_MATCH_1}\n")
  elseif(line STREQUAL "")
    set(in_item FALSE)
  elseif(NOT version STREQUAL "")
    message(FATAL_ERROR "${CHANGELOG}:${number}: neither a \"- \" item nor its continuation")
  endif()
endforeach()
finish_entry()
if(entries STREQUAL "")
  message(FATAL_ERROR "${CHANGELOG}: no version")
endif()
string(REPLACE "${semicolon}" ";" entries "${entries}")
file(WRITE "${OUTPUT}" "${entries}")
