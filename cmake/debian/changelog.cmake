# Writes the Debian changelog of the packages from CHANGELOG.md, each
# release an entry, newest first as there:
#   cmake -DIN=CHANGELOG.md -DOUT=changelog -DSOURCE=tarnel
#         "-DMAINTAINER=Name <address>" -P changelog.cmake
# A release is a heading "## VERSION — YYYY-MM-DD" and what follows it; its
# lines keep their layout, two spaces in, and its bullets become "*". A
# section without a date ("## Unreleased") is in no package yet. Each
# entry must be later than the one below it: releases of one day are a
# second apart, the day's first at midnight.
file(READ ${IN} text)
set(heading_form "\n## ([^ \n]+) [^0-9\n]*([0-9]+-[0-9]+-[0-9]+)\n")
string(REGEX MATCH "${heading_form}" release "${text}")
string(FIND "${text}" "${release}" first)
string(SUBSTRING "${text}" ${first} -1 text)
string(REGEX MATCHALL "${heading_form}" later_days "${text}")
list(TRANSFORM later_days REPLACE "${heading_form}" "\\2")
set(entries "")
while(text MATCHES "^${heading_form}")
  set(version ${CMAKE_MATCH_1})
  set(day ${CMAKE_MATCH_2})
  list(POP_FRONT later_days)
  set(same_day 0)
  foreach(later ${later_days})
    if(later STREQUAL day)
      math(EXPR same_day "${same_day} + 1")
    endif()
  endforeach()
  execute_process(COMMAND date -u +%s -d ${day}
    OUTPUT_VARIABLE midnight OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  math(EXPR stamp "${midnight} + ${same_day}")
  execute_process(COMMAND date -u -R -d @${stamp}
    OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  string(LENGTH "${CMAKE_MATCH_0}" heading)
  string(SUBSTRING "${text}" ${heading} -1 text)
  string(FIND "${text}" "\n## " next)
  string(SUBSTRING "${text}" 0 ${next} body)
  if(next EQUAL -1)
    set(text "")
  else()
    string(SUBSTRING "${text}" ${next} -1 text)
  endif()
  string(STRIP "${body}" body)
  string(REGEX REPLACE "\n([^\n])" "\n  \\1" body "  ${body}")
  string(REPLACE "\n  - " "\n  * " body "${body}")
  string(REGEX REPLACE "^  - " "  * " body "${body}")
  string(APPEND entries "${SOURCE} (${version}) unstable; urgency=medium\n\n"
    "${body}\n\n -- ${MAINTAINER}  ${date}\n\n")
endwhile()
if(entries STREQUAL "")
  message(FATAL_ERROR "${IN} names no release (\"## VERSION — YYYY-MM-DD\")")
endif()
string(STRIP "${entries}" entries)
file(WRITE ${OUT} "${entries}\n")
