# Builds the programs of names/, which have routines and variables of
# their own under the names of libzal's internal steps, against libzal as
# a user gets it, runs them and compares what they print byte for byte.
# Their first line is the version that the headers' ZAL_VERSION_ macros
# give, which must be the project's. In a fresh temporary directory,
# removed afterwards also when a check fails:
#   cmake -DHOW=<way> -DSOURCE_DIR=... -DBUILD_DIR=... -P names.cmake
# (tests/install/CMakeLists.txt passes the other variables).
#   build_tree    compiled by hand against this build's headers and libzal.a
#   subdirectory  the programs' project with this one as a subdirectory
#   find_package  `cmake --install` into a temporary prefix, then the
#                 programs' project with find_package(zal VERSION EXACT)
#   pkg_config    the same prefix, compiled by hand with pkg-config's flags

set(names_dir ${CMAKE_CURRENT_LIST_DIR}/names)
set(library_lines "libzal ${VERSION}\n42|ok| -007|ff  |0XFF|+5|z|%\n")
set(expected_names_c "${library_lines}none|-1|100|10|conv_i|3|p|5|1|42|mine\n")
set(expected_names_cxx "${library_lines}d|d|u|own|6|8|4|7|flags|42|2\n")

include(${CMAKE_CURRENT_LIST_DIR}/scratch.cmake)

function(check_programs dir)
  foreach(program names_c names_cxx)
    run(${dir}/${program})
    if(NOT run_output STREQUAL expected_${program})
      fail("${program} printed \"${run_output}\" instead of \"${expected_${program}}\"")
    endif()
  endforeach()
endfunction()

# compile_by_hand(FLAGS): FLAGS, a command line's, name the headers and
# the library.
function(compile_by_hand flags)
  separate_arguments(flags UNIX_COMMAND "${flags} ${C_FLAGS}")
  set(cc cc)
  if(DEFINED ENV{CC})
    set(cc $ENV{CC})
  endif()
  set(warnings -Wall -Wextra -Wpedantic -Werror)
  run(${cc} -std=c99 ${warnings} ${names_dir}/names.c ${flags} -o ${scratch}/names_c)
  run(${CXX} -std=c++17 ${warnings} ${names_dir}/names.cpp ${flags} -o ${scratch}/names_cxx)
  check_programs(${scratch})
endfunction()

function(build_with_cmake)
  run(${CMAKE_COMMAND} -S ${names_dir} -B ${scratch}/build ${ARGN}
    -DCMAKE_CXX_COMPILER=${CXX} -DZAL_VERSION=${VERSION}
    "-DCMAKE_C_FLAGS=${C_FLAGS}" "-DCMAKE_CXX_FLAGS=${C_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${C_FLAGS}")
  build(${scratch}/build)
  check_programs(${scratch}/build)
endfunction()

function(install_tree)
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --config ${CONFIG} --prefix ${scratch}/prefix)
endfunction()

function(with_pkg_config)
  find_program(PKG_CONFIG pkg-config)
  if(NOT PKG_CONFIG)
    skip("pkg-config is not installed")
  endif()
  install_tree()
  set(pkg_config ${CMAKE_COMMAND} -E env
    PKG_CONFIG_LIBDIR=${scratch}/prefix/${LIBDIR}/pkgconfig PKG_CONFIG_PATH= ${PKG_CONFIG})
  run(${pkg_config} --exact-version=${VERSION} zal)
  run(${pkg_config} --cflags --libs zal)
  compile_by_hand("${run_output}")
endfunction()

if(HOW STREQUAL "build_tree")
  list(TRANSFORM INCLUDES PREPEND -I)
  list(JOIN INCLUDES " " includes)
  compile_by_hand("${includes} ${LIBRARY}")
elseif(HOW STREQUAL "subdirectory")
  build_with_cmake(-DZAL_SOURCE_DIR=${SOURCE_DIR} -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON)
elseif(HOW STREQUAL "find_package")
  install_tree()
  build_with_cmake(-DCMAKE_PREFIX_PATH=${scratch}/prefix)
elseif(HOW STREQUAL "pkg_config")
  with_pkg_config()
else()
  fail("HOW is build_tree, subdirectory, find_package or pkg_config, not \"${HOW}\"")
endif()
file(REMOVE_RECURSE "${scratch}")
