# The helpers of the install tests' scripts: a fresh temporary directory,
# `scratch`, ways to stop that remove it first, and `jobs`, the parallelism
# of their builds.
execute_process(COMMAND mktemp -d OUTPUT_VARIABLE scratch OUTPUT_STRIP_TRAILING_WHITESPACE)

# As many jobs as the builder allows: CMAKE_BUILD_PARALLEL_LEVEL where it
# says, or else the processors this process may run on.
set(jobs "$ENV{CMAKE_BUILD_PARALLEL_LEVEL}")
if(NOT jobs MATCHES "^[1-9][0-9]*$")
  execute_process(COMMAND nproc OUTPUT_VARIABLE jobs OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET)
endif()
if(NOT jobs MATCHES "^[1-9][0-9]*$")
  cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
endif()

# fail(WHY...): the pieces of WHY are joined, each as it is, lists too.
function(fail)
  file(REMOVE_RECURSE "${scratch}")
  set(why "")
  math(EXPR last "${ARGC} - 1")
  foreach(i RANGE ${last})
    string(APPEND why "${ARGV${i}}")
  endforeach()
  message(FATAL_ERROR "${why}")
endfunction()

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

# build(DIR ARGS...): builds the tree in DIR, with `jobs` jobs.
function(build dir)
  run(${CMAKE_COMMAND} --build ${dir} --parallel ${jobs} ${ARGN})
endfunction()
