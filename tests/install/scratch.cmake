# The helpers of the install tests' scripts: a fresh temporary directory,
# `scratch`, and ways to stop that remove it first.
execute_process(COMMAND mktemp -d OUTPUT_VARIABLE scratch OUTPUT_STRIP_TRAILING_WHITESPACE)

macro(fail why)
  file(REMOVE_RECURSE "${scratch}")
  message(FATAL_ERROR "${why}")
endmacro()

macro(skip why)
  file(REMOVE_RECURSE "${scratch}")
  message("skipped: ${why}")
  return()
endmacro()

# run(COMMAND...): fails on a non-zero status; the output is in run_output.
function(run)
  execute_process(COMMAND ${ARGN}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    fail("${command}: status ${status}\n${out}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()
