# Fails when libzal.a defines a global symbol that is not the library's
# own: each must be a zal_ routine or lie in its namespace zal_detail, so
# that no name in a user's program can meet one of them at link time.
#   cmake -DNM=nm -DLIBRARY=libzal.a -P symbols.cmake
execute_process(COMMAND ${NM} --defined-only --extern-only ${LIBRARY}
  RESULT_VARIABLE status OUTPUT_VARIABLE listing ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} ${LIBRARY}: status ${status}\n${errors}")
endif()
# Lines "address type name"; the member names and blank lines are skipped.
string(REGEX MATCHALL "[0-9a-f]+ [A-Za-z] [^\n]+" definitions "${listing}")
set(names "")
foreach(definition ${definitions})
  string(REGEX REPLACE "^[0-9a-f]+ [A-Za-z] " "" name "${definition}")
  list(APPEND names ${name})
endforeach()
list(FIND names zal_printf found)
if(found EQUAL -1)
  message(FATAL_ERROR "${NM} found no zal_printf in ${LIBRARY}:\n${listing}")
endif()
list(FILTER names EXCLUDE REGEX "^(zal_|_ZN10zal_detail)")
if(names)
  message(FATAL_ERROR "${LIBRARY} defines names that are not its own: ${names}")
endif()
