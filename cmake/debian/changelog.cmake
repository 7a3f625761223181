# Writes the Debian changelog of the packages from CHANGELOG.md, each
# release an entry, newest first as there:
#   cmake -DIN=CHANGELOG.md -DOUT=changelog -DSOURCE=tarnel
#         "-DMAINTAINER=Name <address>" -P changelog.cmake
# A release is a heading "## VERSION — YYYY-MM-DD" and what follows it; its
# lines keep their layout, two spaces in, and its bullets become "*". A
# section without a date ("## Unreleased") is in no package yet.
file(READ ${IN} text)
string(REGEX MATCH "\n## [^ \n]+ [^0-9\n]*[0-9]+-[0-9]+-[0-9]+\n" release "${text}")
string(FIND "${text}" "${release}" first)
string(SUBSTRING "${text}" ${first} -1 text)
set(entries "")
while(text MATCHES "^\n## ([^ \n]+) [^0-9\n]*([0-9]+-[0-9]+-[0-9]+)\n")
  set(version ${CMAKE_MATCH_1})
  execute_process(COMMAND date -u -R -d ${CMAKE_MATCH_2}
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
