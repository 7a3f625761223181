# Renders one manual page as man(1) would and fails on any warning:
#   cmake -DPAGE=file -P render.cmake
find_program(GROFF groff)
if(NOT GROFF)
  message("skipped: groff is not installed")
  return()
endif()
execute_process(COMMAND ${GROFF} -man -ww -z ${PAGE}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
  message(FATAL_ERROR "groff -man -ww -z ${PAGE}: status ${status}\n${out}${err}")
endif()
