# Tries one way a user gets libzal and the programs, for real, in a fresh
# temporary directory that is removed afterwards, also when a check fails:
#   cmake -DHOW=<way> -DSOURCE_DIR=... -DBUILD_DIR=... -P check.cmake
# (tests/install/CMakeLists.txt passes the other variables).
#   find_package  `cmake --install` into a temporary prefix, check what is
#                 there, build and run a C program with find_package(zal)
#   pkg_config    the same, the program built with pkg-config's flags
#   subdirectory  the C program with the project as a subdirectory and
#                 GoogleTest out of reach
#   package       cpack -G DEB and TGZ: the two .debs' names, versions,
#                 dependencies and lintian's verdict, the names in each
#                 package, and both ways of building the program against
#                 the unpacked .debs
#   source        the source tarball: what git tracks, and a build of the
#                 programs from it as the README gives it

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
      ${INCLUDEDIR}/libzal.h ${INCLUDEDIR}/zal_printf.h ${INCLUDEDIR}/zal_version.h
      ${LIBDIR}/libzal.a
      ${LIBDIR}/cmake/zal/zalConfig.cmake ${LIBDIR}/cmake/zal/zalConfigVersion.cmake
      ${LIBDIR}/cmake/zal/zalTargets.cmake ${LIBDIR}/pkgconfig/zal.pc
      ${MANDIR}/man1/tarnel-server.1.gz ${MANDIR}/man1/tarnel-client.1.gz
      ${MANDIR}/man3/libzal.3.gz ${MANDIR}/man3/zal_printf.3.gz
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

# check_deb(NAME DEPENDS FILE...): the .deb of package NAME has this
# project's version and the architecture of this machine, depends on what
# matches DEPENDS, and holds exactly FILE...; it is unpacked in deb/.
function(check_deb name depends)
  file(GLOB deb ${scratch}/packages/${name}_${VERSION}_${architecture}.deb)
  if(NOT deb)
    fail("cpack made no ${name}_${VERSION}_${architecture}.deb")
  endif()
  run(dpkg-deb --field ${deb} Version Architecture Depends)
  if(NOT run_output MATCHES "^Version: ${VERSION}\nArchitecture: ${architecture}\n${depends}$")
    fail("${name}: version, architecture or dependencies not as they should be:\n${run_output}")
  endif()
  run(dpkg-deb --contents ${deb})
  string(REGEX MATCHALL "\\./[^\n]*[^/\n]\n" held "${run_output}")
  string(REPLACE "\n" "" held "${held}")
  list(TRANSFORM held REPLACE "^\\./" "")
  list(SORT held)
  set(expected ${ARGN})
  list(SORT expected)
  if(NOT held STREQUAL expected)
    fail("${name} holds\n  ${held}\ninstead of\n  ${expected}")
  endif()
  run(dpkg-deb --extract ${deb} ${scratch}/deb)
endfunction()

# The two Debian packages, with the library where Debian puts it.
function(check_debs)
  run(dpkg --print-architecture)
  string(STRIP "${run_output}" architecture)
  run(dpkg-architecture -qDEB_HOST_MULTIARCH)
  string(STRIP "${run_output}" triplet)
  set(LIBDIR lib/${triplet})
  string(TOLOWER "${CONFIG}" config)
  set(lib usr/${LIBDIR})
  set(debian_docs changelog.gz copyright)
  list(TRANSFORM debian_docs PREPEND usr/share/doc/tarnel/ OUTPUT_VARIABLE tarnel_docs)
  list(TRANSFORM debian_docs PREPEND usr/share/doc/libzal-dev/ OUTPUT_VARIABLE dev_docs)
  check_deb(tarnel "Depends: libc6( \\([^)]*\\))?\n"
    usr/bin/tarnel-client usr/bin/tarnel-server ${tarnel_docs}
    usr/share/doc/tarnel/CHANGELOG.md usr/share/doc/tarnel/LICENSE usr/share/doc/tarnel/README.md
    usr/share/man/man1/tarnel-client.1.gz usr/share/man/man1/tarnel-server.1.gz)
  check_deb(libzal-dev ""
    usr/include/libzal.h usr/include/zal_printf.h usr/include/zal_version.h
    ${lib}/libzal.a ${lib}/pkgconfig/zal.pc
    ${lib}/cmake/zal/zalConfig.cmake ${lib}/cmake/zal/zalConfigVersion.cmake
    ${lib}/cmake/zal/zalTargets.cmake ${lib}/cmake/zal/zalTargets-${config}.cmake
    ${dev_docs} usr/share/man/man3/libzal.3.gz usr/share/man/man3/zal_printf.3.gz)
  check_tree(${scratch}/deb/usr)
  consumer_with_find_package(${scratch}/deb/usr)
  consumer_with_pkg_config(${scratch}/deb/usr)
  find_program(LINTIAN lintian)
  if(LINTIAN)
    file(GLOB debs ${scratch}/packages/*.deb)
    run(${LINTIAN} --no-cfg --fail-on error,warning ${debs})
  else()
    message("lintian is not installed: the packages were not linted")
  endif()
endfunction()

function(check_packages)
  foreach(tool dpkg-deb dpkg-shlibdeps dpkg-architecture file)
    find_program(found_${tool} ${tool})
    if(NOT found_${tool})
      skip("${tool} is not installed, cpack -G DEB needs it")
    endif()
  endforeach()
  foreach(generator DEB TGZ)
    run(cpack --config ${BUILD_DIR}/CPackConfig.cmake -C ${CONFIG} -G ${generator}
      -B ${scratch}/packages)
  endforeach()
  check_debs()
  file(GLOB tgz ${scratch}/packages/tarnel-${VERSION}-*.tar.gz)
  if(NOT tgz)
    fail("cpack made no tarnel-${VERSION}-*.tar.gz")
  endif()
  file(MAKE_DIRECTORY ${scratch}/tgz)
  run(${CMAKE_COMMAND} -E chdir ${scratch}/tgz ${CMAKE_COMMAND} -E tar xzf ${tgz})
  file(GLOB top ${scratch}/tgz/*)
  check_tree(${top})
endfunction()

# The source tarball holds what git tracks, and the programs build from it
# as the README says.
function(check_source)
  find_program(GIT git)
  if(NOT GIT OR NOT EXISTS ${SOURCE_DIR}/.git)
    skip("the sources are no git checkout")
  endif()
  run(cpack --config ${BUILD_DIR}/CPackSourceConfig.cmake -B ${scratch}/packages)
  set(top tarnel-${VERSION}-Source)
  run(${CMAKE_COMMAND} -E chdir ${scratch} ${CMAKE_COMMAND} -E tar xzf packages/${top}.tar.gz)
  file(GLOB_RECURSE held LIST_DIRECTORIES false RELATIVE ${scratch}/${top} ${scratch}/${top}/*)
  run(${GIT} -C ${SOURCE_DIR} -c core.quotepath=off ls-files)
  string(STRIP "${run_output}" tracked)
  string(REPLACE "\n" ";" tracked "${tracked}")
  # What is deleted but not yet removed from git is tracked no more.
  set(present)
  foreach(file ${tracked})
    if(EXISTS ${SOURCE_DIR}/${file})
      list(APPEND present ${file})
    endif()
  endforeach()
  set(untracked ${held})
  list(REMOVE_ITEM untracked ${present})
  set(missing ${present})
  list(REMOVE_ITEM missing ${held})
  if(untracked OR missing)
    fail("the source tarball holds what git does not track: ${untracked}\n"
      "and lacks what it tracks: ${missing}")
  endif()
  set(build ${scratch}/${top}/build)
  run(${CMAKE_COMMAND} -S ${scratch}/${top} -B ${build} -DCMAKE_BUILD_TYPE=Release -DZAL_TESTS=OFF)
  run(${CMAKE_COMMAND} --build ${build} --parallel 2)
  execute_process(COMMAND ${build}/client RESULT_VARIABLE status OUTPUT_VARIABLE out)
  if(NOT status EQUAL 2 OR NOT out STREQUAL usage)
    fail("the client built from the source tarball: status ${status}, \"${out}\"")
  endif()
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
elseif(HOW STREQUAL "source")
  check_source()
else()
  fail("HOW is find_package, pkg_config, subdirectory, package or source, not \"${HOW}\"")
endif()
file(REMOVE_RECURSE "${scratch}")
