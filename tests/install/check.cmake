# Tries one way a user gets libzal and the programs, for real, in a fresh
# temporary directory that is removed afterwards, also when a check fails:
#   cmake -DHOW=<way> -DSOURCE_DIR=... -DBUILD_DIR=... -P check.cmake
# (tests/install/CMakeLists.txt passes the other variables).
#   find_package  `cmake --install` into a temporary prefix, check what is
#                 there, build and run a C program with find_package(zal)
#   pkg_config    the same, the program built with pkg-config's flags
#   subdirectory  the C program with the project as a subdirectory and
#                 GoogleTest out of reach
#   package       cpack -G DEB and TGZ: the names in each, the .deb's
#                 version and dependencies, and both ways of building the
#                 program against the unpacked .deb

set(expected_output "-255|   42|0xff|z\n")
set(usage "usage: ./client [server pid] [message]\n")

include(${CMAKE_CURRENT_LIST_DIR}/scratch.cmake)

function(expect_output what expected)
  if(NOT run_output STREQUAL expected)
    fail("${what} printed \"${run_output}\" instead of \"${expected}\"")
  endif()
endfunction()

# The names an installation holds under `prefix`, and the client runs.
function(check_tree prefix)
  foreach(file
      ${BINDIR}/tarnel-server ${BINDIR}/tarnel-client
      ${INCLUDEDIR}/libzal.h ${INCLUDEDIR}/zal_printf.h ${LIBDIR}/libzal.a
      ${LIBDIR}/cmake/zal/zalConfig.cmake ${LIBDIR}/cmake/zal/zalConfigVersion.cmake
      ${LIBDIR}/cmake/zal/zalTargets.cmake ${LIBDIR}/pkgconfig/zal.pc
      ${MANDIR}/man1/tarnel-server.1 ${MANDIR}/man1/tarnel-client.1
      ${MANDIR}/man3/libzal.3 ${MANDIR}/man3/zal_printf.3
      ${DOCDIR}/LICENSE ${DOCDIR}/CHANGELOG.md ${DOCDIR}/README.md)
    if(NOT EXISTS ${prefix}/${file})
      fail("${prefix} has no ${file}")
    endif()
  endforeach()
  file(GLOB programs RELATIVE ${prefix}/${BINDIR} ${prefix}/${BINDIR}/*)
  list(SORT programs)
  if(NOT programs STREQUAL "tarnel-client;tarnel-server")
    fail("${prefix}/${BINDIR} holds ${programs}, not just tarnel-client and tarnel-server")
  endif()
  execute_process(COMMAND ${prefix}/${BINDIR}/tarnel-client
    RESULT_VARIABLE status OUTPUT_VARIABLE out)
  if(NOT status EQUAL 2 OR NOT out STREQUAL usage)
    fail("the installed tarnel-client without arguments: status ${status}, \"${out}\"")
  endif()
endfunction()

function(install_tree prefix)
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --config ${CONFIG} --prefix ${prefix})
  check_tree(${prefix})
endfunction()

# build_consumer_with_cmake(BUILD ARGS...): configures the C program's
# project with ARGS in BUILD, builds it and runs it.
function(build_consumer_with_cmake build)
  run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${build} ${ARGN}
    "-DCMAKE_C_FLAGS=${C_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${C_FLAGS}")
  run(${CMAKE_COMMAND} --build ${build} --parallel)
  run(${build}/consumer)
  expect_output("the program built with CMake" "${expected_output}")
endfunction()

# The package must come from this prefix, not from a zal installed elsewhere.
function(consumer_with_find_package prefix)
  build_consumer_with_cmake(${scratch}/find_package -DCMAKE_PREFIX_PATH=${prefix})
  file(STRINGS ${scratch}/find_package/CMakeCache.txt found REGEX "^zal_DIR:")
  if(NOT found STREQUAL "zal_DIR:PATH=${prefix}/${LIBDIR}/cmake/zal")
    fail("find_package(zal) took ${found}, not the one in ${prefix}")
  endif()
endfunction()

function(consumer_with_pkg_config prefix)
  find_program(PKG_CONFIG pkg-config)
  if(NOT PKG_CONFIG)
    skip("pkg-config is not installed")
  endif()
  set(pkg_config ${CMAKE_COMMAND} -E env PKG_CONFIG_LIBDIR=${prefix}/${LIBDIR}/pkgconfig
    PKG_CONFIG_PATH= ${PKG_CONFIG})
  run(${pkg_config} --modversion zal)
  expect_output("pkg-config --modversion zal" "${VERSION}\n")
  run(${pkg_config} --cflags --libs zal)
  separate_arguments(flags UNIX_COMMAND "${run_output}")
  separate_arguments(c_flags UNIX_COMMAND "${C_FLAGS}")
  if(DEFINED ENV{CC})
    set(cc $ENV{CC})
  else()
    set(cc cc)
  endif()
  run(${cc} -std=c99 -Wall -Wextra -Wpedantic -Werror ${c_flags}
    ${CONSUMER_DIR}/main.c ${flags} -o ${scratch}/pkg_config_consumer)
  run(${scratch}/pkg_config_consumer)
  expect_output("the program built with pkg-config" "${expected_output}")
endfunction()

function(check_deb deb)
  run(dpkg-deb --field ${deb} Version)
  expect_output("the package's version" "${VERSION}\n")
  run(dpkg-deb --field ${deb} Depends)
  if(NOT run_output MATCHES "^libc6( \\([^)]*\\))?\n$")
    fail("the package depends on more than the C library: ${run_output}")
  endif()
  run(dpkg-deb --extract ${deb} ${scratch}/deb)
  check_tree(${scratch}/deb/usr)
endfunction()

function(check_packages)
  foreach(tool dpkg-deb dpkg-shlibdeps file)
    find_program(found_${tool} ${tool})
    if(NOT found_${tool})
      skip("${tool} is not installed, cpack -G DEB needs it")
    endif()
  endforeach()
  foreach(generator DEB TGZ)
    run(cpack --config ${BUILD_DIR}/CPackConfig.cmake -C ${CONFIG} -G ${generator}
      -B ${scratch}/packages)
  endforeach()
  file(GLOB deb ${scratch}/packages/tarnel_${VERSION}_*.deb)
  file(GLOB tgz ${scratch}/packages/tarnel-${VERSION}-*.tar.gz)
  if(NOT deb OR NOT tgz)
    fail("cpack made no tarnel_${VERSION}_*.deb or tarnel-${VERSION}-*.tar.gz")
  endif()
  check_deb(${deb})
  file(MAKE_DIRECTORY ${scratch}/tgz)
  run(${CMAKE_COMMAND} -E chdir ${scratch}/tgz ${CMAKE_COMMAND} -E tar xzf ${tgz})
  file(GLOB top ${scratch}/tgz/*)
  check_tree(${top})
  consumer_with_find_package(${scratch}/deb/usr)
  consumer_with_pkg_config(${scratch}/deb/usr)
endfunction()

if(HOW STREQUAL "find_package")
  install_tree(${scratch}/prefix)
  consumer_with_find_package(${scratch}/prefix)
elseif(HOW STREQUAL "pkg_config")
  install_tree(${scratch}/prefix)
  consumer_with_pkg_config(${scratch}/prefix)
elseif(HOW STREQUAL "subdirectory")
  build_consumer_with_cmake(${scratch}/subdirectory -DZAL_SOURCE_DIR=${SOURCE_DIR}
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON)
elseif(HOW STREQUAL "package")
  check_packages()
else()
  fail("HOW is find_package, pkg_config, subdirectory or package, not \"${HOW}\"")
endif()
file(REMOVE_RECURSE "${scratch}")
