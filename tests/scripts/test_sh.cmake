# scripts/test.sh gives each stage the verdict of its tests and exits with
# status 1 when one failed: run on its default stage alone, with stand-ins
# for cmake and ctest (stand-ins/), which build nothing and say what each
# case has CTest say. A stage whose tests fail has failed, though tee,
# which shows their output, ends well; so has one that finds no test. In a
# copy of the sources configured with the tests off, the default test
# preset fails, so does the stage under the real ctest, and the default
# preset turns the tests on again. A stage that does not exist is refused. In a fresh temporary directory,
# removed afterwards:
#   cmake -DSOURCE_DIR=... -DCXX=... -P test_sh.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../install/scratch.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/sources.cmake)

# test_sh(SOURCES STAND_INS ARGS...): scripts/test.sh of SOURCES with ARGS,
# the programs in STAND_INS found first; the status in test_sh_status and
# all it printed in test_sh_output.
function(test_sh sources stand_ins)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "PATH=${stand_ins}:$ENV{PATH}"
      bash ${sources}/scripts/test.sh ${ARGN}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(test_sh_status ${status} PARENT_SCOPE)
  set(test_sh_output "${out}" PARENT_SCOPE)
endfunction()

# expect_default_stage(WHAT LINE STATUS): the last run ended with the
# default stage's LINE (its verdict, time and detail, a pattern) and that
# stage alone in the summary, and with STATUS.
function(expect_default_stage what line status)
  if(line MATCHES "^passed")
    set(count "1 passed, 0 failed")
  else()
    set(count "0 passed, 1 failed")
  endif()
  if(NOT test_sh_status EQUAL status
      OR NOT test_sh_output MATCHES "\n\ndefault +${line}\nstages: ${count}\n$")
    fail("${what}: scripts/test.sh default ended with status ${test_sh_status}, "
      "not ${status}, or not with the line \"default ${line}\":\n${test_sh_output}")
  endif()
endfunction()

# Cases "WHAT CTEST SAYS|ITS STATUS|THE STAGE'S LINE|THE SCRIPT'S STATUS".
set(cases
  "100% tests passed, 0 tests failed out of 3|0|passed +[0-9]+ s  100% tests passed, 0 tests failed out of 3|0"
  "67% tests passed, 1 tests failed out of 3|8|FAILED +[0-9]+ s  67% tests passed, 1 tests failed out of 3|1"
  "No tests were found!!!|0|FAILED +[0-9]+ s  no count of tests from CTest|1")
foreach(case ${cases})
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 says)
  list(GET case 1 ctest_status)
  list(GET case 2 line)
  list(GET case 3 status)
  set(ENV{STAND_IN_CTEST_SAYS} "${says}")
  set(ENV{STAND_IN_CTEST_STATUS} ${ctest_status})
  test_sh(${SOURCE_DIR} ${CMAKE_CURRENT_LIST_DIR}/stand-ins default)
  expect_default_stage("CTest saying \"${says}\" with status ${ctest_status}" "${line}" ${status})
endforeach()

test_sh(${SOURCE_DIR} ${CMAKE_CURRENT_LIST_DIR}/stand-ins no-such-stage)
if(NOT test_sh_status EQUAL 2 OR NOT test_sh_output MATCHES "^usage: scripts/test.sh \\[STAGE")
  fail("scripts/test.sh no-such-stage: status ${test_sh_status}\n${test_sh_output}")
endif()

# The real ctest, in a build configured without tests.
set(copy ${scratch}/sources)
source_entries(entries ${SOURCE_DIR})
file(COPY ${entries} DESTINATION ${copy})
run(${CMAKE_COMMAND} -S ${copy} -B ${copy}/build -DCMAKE_CXX_COMPILER=${CXX} -DZAL_TESTS=OFF)
execute_process(COMMAND ${CMAKE_COMMAND} -E chdir ${copy} ${CMAKE_CTEST_COMMAND} --preset default
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(status EQUAL 0 OR NOT out MATCHES "No tests were found")
  fail("ctest --preset default in a build without tests: status ${status}\n${out}")
endif()
file(MAKE_DIRECTORY ${scratch}/cmake_only)
file(CREATE_LINK ${CMAKE_CURRENT_LIST_DIR}/stand-ins/cmake ${scratch}/cmake_only/cmake SYMBOLIC)
test_sh(${copy} ${scratch}/cmake_only default)
expect_default_stage("a build without tests" "FAILED +[0-9]+ s  no count of tests from CTest" 1)
run(${CMAKE_COMMAND} -E chdir ${copy} ${CMAKE_COMMAND} --preset default)
file(STRINGS ${copy}/build/CMakeCache.txt tests REGEX "^ZAL_TESTS:")
if(NOT tests STREQUAL "ZAL_TESTS:BOOL=ON")
  fail("cmake --preset default on a build without tests left ${tests}")
endif()
file(REMOVE_RECURSE "${scratch}")
