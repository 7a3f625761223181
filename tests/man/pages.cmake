# Fails when a routine that libzal.a exports has no manual page in DIR, a
# directory of NAME.3.gz pages, or when its page is a ".so man3/OTHER.3"
# line and DIR has no OTHER.3.gz. Where DIR is the man3/ of a manual tree
# and man(1) is installed, `man 3 NAME` must find the page there too:
#   cmake -DNM=nm -DLIBRARY=libzal.a -DDIR=.../man3 -P pages.cmake
include(${CMAKE_CURRENT_LIST_DIR}/exported.cmake)
exported_routines(routines ${NM} ${LIBRARY})
find_program(GZIP gzip REQUIRED)
find_program(MAN man)
get_filename_component(section ${DIR} NAME)
get_filename_component(tree ${DIR} DIRECTORY)

set(faults "")
foreach(routine ${routines})
  set(page ${DIR}/${routine}.3.gz)
  if(NOT EXISTS ${page})
    list(APPEND faults "${routine}: no ${page}")
    continue()
  endif()
  execute_process(COMMAND ${GZIP} -dc ${page} OUTPUT_VARIABLE text COMMAND_ERROR_IS_FATAL ANY)
  if(text MATCHES "^\\.so man3/([^\n]+)\n$")
    if(NOT EXISTS ${DIR}/${CMAKE_MATCH_1}.gz)
      list(APPEND faults "${routine}: ${page} shows ${CMAKE_MATCH_1}, which ${DIR} has not")
    endif()
  endif()
  if(MAN AND section STREQUAL "man3")
    execute_process(COMMAND ${MAN} -M ${tree} -w 3 ${routine}
      RESULT_VARIABLE status OUTPUT_VARIABLE found ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT status EQUAL 0 OR NOT found MATCHES "^${DIR}/[^/]+\\.3\\.gz$")
      list(APPEND faults "${routine}: man -M ${tree} 3 ${routine} finds no page there")
    endif()
  endif()
endforeach()
if(faults)
  list(JOIN faults "\n  " faults)
  message(FATAL_ERROR "routines of ${LIBRARY} without a page:\n  ${faults}")
endif()
