# What the configure says about two options: with BUILD_SHARED_LIBS on it
# says in one line that libzal is static and goes on; without GoogleTest
# it stops, saying that -DZAL_TESTS=OFF builds without the tests, and
# with CMake's -DBUILD_TESTING=OFF it goes on without them, nor the
# benchmark's helpers. Where clang and libc++ are installed beside an
# installed GoogleTest (INSTALLED_GTEST), which Debian builds for
# libstdc++, a build with -stdlib=libc++ stops, saying that GoogleTest was
# built for another library and how to build it from source. Each in a
# fresh temporary directory, removed afterwards:
#   cmake -DSOURCE_DIR=... -DGENERATOR=... -DCXX=... -DINSTALLED_GTEST=... -P configure.cmake
include(${CMAKE_CURRENT_LIST_DIR}/scratch.cmake)

# configure(NAME ARGS...): the status in NAME_status, all it printed in
# NAME_output.
function(configure name)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${scratch}/${name}
      -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX} ${ARGN}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(${name}_status ${status} PARENT_SCOPE)
  set(${name}_output "${out}" PARENT_SCOPE)
endfunction()

configure(shared -DBUILD_SHARED_LIBS=ON -DZAL_TESTS=OFF)
configure(no_gtest -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON)
configure(no_testing -DBUILD_TESTING=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON)

# CMake wraps an error's text at any space.
string(REGEX REPLACE "[ \n]+" " " no_gtest_output "${no_gtest_output}")
string(FIND "${shared_output}"
  "\n-- libzal is built as a static library whatever BUILD_SHARED_LIBS says\n" static_line)
string(FIND "${no_gtest_output}"
  "configure with -DZAL_TESTS=OFF to build without the tests" tests_off)
if(NOT shared_status EQUAL 0 OR static_line EQUAL -1)
  fail("-DBUILD_SHARED_LIBS=ON: status ${shared_status}, no line saying that libzal is static:\n${shared_output}")
endif()
if(no_gtest_status EQUAL 0 OR tests_off EQUAL -1)
  fail("without GoogleTest: status ${no_gtest_status}, no word of -DZAL_TESTS=OFF: ${no_gtest_output}")
endif()
if(NOT no_testing_status EQUAL 0 OR EXISTS ${scratch}/no_testing/tests
    OR EXISTS ${scratch}/no_testing/bench)
  fail("-DBUILD_TESTING=OFF: status ${no_testing_status}, tests or bench/ configured:\n${no_testing_output}")
endif()

find_program(CLANGXX clang++)
if(INSTALLED_GTEST AND CLANGXX)
  set(probe ${scratch}/libcxx_probe)
  file(WRITE ${probe}.cpp "#include <string>\nint main() { return std::string().size(); }\n")
  execute_process(COMMAND ${CLANGXX} -stdlib=libc++ ${probe}.cpp -o ${probe}
    RESULT_VARIABLE libcxx_missing OUTPUT_QUIET ERROR_QUIET)
endif()
if(DEFINED libcxx_missing AND NOT libcxx_missing)
  configure(libcxx -DCMAKE_CXX_COMPILER=${CLANGXX} -DCMAKE_CXX_FLAGS=-stdlib=libc++)
  string(REGEX REPLACE "[ \n]+" " " libcxx_output "${libcxx_output}")
  string(FIND "${libcxx_output}" "was built for another C++ standard library than this build's"
    built_for_another)
  string(FIND "${libcxx_output}" "-DZAL_GTEST_SOURCE_DIR=/usr/src/googletest" from_source)
  if(libcxx_status EQUAL 0 OR built_for_another EQUAL -1 OR from_source EQUAL -1)
    fail("clang -stdlib=libc++ with an installed GoogleTest: status ${libcxx_status}, "
      "no word of a GoogleTest built for another library: ${libcxx_output}")
  endif()
else()
  message("clang with libc++, or an installed GoogleTest, is missing: "
    "the build with libc++ was not tried")
endif()
file(REMOVE_RECURSE "${scratch}")
