# Tries one way a user gets libzal and the programs, for real, in a fresh
# temporary directory that is removed afterwards, also when a check fails:
#   cmake -DHOW=<way> -DSOURCE_DIR=... -DBUILD_DIR=... -P check.cmake
# (tests/install/CMakeLists.txt passes the other variables).
#   find_package  `cmake --install` into a temporary prefix, check what is
#                 there, build and run a C program with find_package(zal)
#   pkg_config    the same, the program built with pkg-config's flags
#   subdirectory  the C program with the project as a subdirectory and
#                 GoogleTest out of reach
#   package       cpack -G DEB and TGZ at umask 0002: the two .debs' names,
#                 versions, dependencies and lintian's verdict, the names in
#                 each package, and both ways of building the program
#                 against the unpacked .debs
#   reproducible  two builds in two places, packaged at two umasks: the
#                 same bytes in every .deb
#   packager      a build as a distribution makes it (build type None,
#                 flags of its own, the shared C++ runtime, no raw
#                 documents): its flags stay on the compile lines, its
#                 packages pass lintian, and it installs no documents
#   source        the source tarball from a clone: what git tracks at HEAD,
#                 its name and checksum, a build of the programs from it as
#                 the README gives it, and no tarball from a changed tree
#   shared_runtime  a build with -DZAL_STATIC_RUNTIME=OFF, and the whole
#                 install suite run on it
#   lto           a build with link-time optimisation: the unit tests pass

set(expected_output "-255|   42|0xff|z\n")
set(usage "usage: ./client [server pid] [message]\n")

include(${CMAKE_CURRENT_LIST_DIR}/scratch.cmake)
include(${SOURCE_DIR}/tests/man/exported.cmake)

function(expect_output what expected)
  if(NOT run_output STREQUAL expected)
    fail("${what} printed \"${run_output}\" instead of \"${expected}\"")
  endif()
endfunction()

# The programs' dependencies, as dpkg-shlibdeps reads them off: the C
# library alone where they carry the C++ runtime, its libraries too where
# they use them (ZAL_STATIC_RUNTIME, given as STATIC).
function(runtime_depends var static)
  set(libraries libc6)
  if(NOT static)
    list(APPEND libraries libgcc-s1 libstdc\\+\\+6)
  endif()
  list(TRANSFORM libraries APPEND "( \\([^)]*\\))?")
  list(JOIN libraries ", " depends)
  set(${var} "Depends: ${depends}\n" PARENT_SCOPE)
endfunction()

# The documents `cmake --install` installs; a Debian package has its own.
set(install_docs LICENSE CHANGELOG.md README.md)
set(debian_docs changelog.gz copyright)

# check_tree(PREFIX DOCUMENT...): the names an installation holds under
# PREFIX, the DOCUMENTs in its DOCDIR and a page for each routine; the
# client runs.
function(check_tree prefix)
  list(TRANSFORM ARGN PREPEND ${DOCDIR}/ OUTPUT_VARIABLE docs)
  foreach(file
      ${BINDIR}/tarnel-server ${BINDIR}/tarnel-client
      ${INCLUDEDIR}/libzal.h ${INCLUDEDIR}/zal_printf.h ${INCLUDEDIR}/zal_version.h
      ${LIBDIR}/libzal.a
      ${LIBDIR}/cmake/zal/zalConfig.cmake ${LIBDIR}/cmake/zal/zalConfigVersion.cmake
      ${LIBDIR}/cmake/zal/zalTargets.cmake ${LIBDIR}/pkgconfig/zal.pc
      ${MANDIR}/man1/tarnel-server.1.gz ${MANDIR}/man1/tarnel-client.1.gz
      ${MANDIR}/man3/libzal.3.gz ${MANDIR}/man3/zal_printf.3.gz ${docs})
    if(NOT EXISTS ${prefix}/${file})
      fail("${prefix} has no ${file}")
    endif()
  endforeach()
  run(${CMAKE_COMMAND} -DNM=${NM} -DLIBRARY=${prefix}/${LIBDIR}/libzal.a
    -DDIR=${prefix}/${MANDIR}/man3 -P ${SOURCE_DIR}/tests/man/pages.cmake)
  file(STRINGS ${prefix}/${LIBDIR}/cmake/zal/zalTargets.cmake includes
    REGEX "INTERFACE_INCLUDE_DIRECTORIES")
  string(REGEX REPLACE ".*INTERFACE_INCLUDE_DIRECTORIES \"(.*)\"" "\\1" includes "${includes}")
  set(distinct ${includes})
  list(REMOVE_DUPLICATES distinct)
  if(NOT includes OR NOT distinct STREQUAL includes)
    fail("zal::zal of ${prefix} has the include directories \"${includes}\"")
  endif()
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
  check_tree(${prefix} ${install_docs})
endfunction()

# build_consumer_with_cmake(BUILD ARGS...): configures the C program's
# project with ARGS in BUILD, builds it and runs it.
function(build_consumer_with_cmake build)
  run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${build} ${ARGN}
    "-DCMAKE_C_FLAGS=${C_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${C_FLAGS}")
  build(${build})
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

# check_debs(PACKAGES CONFIG DEPENDS): the two Debian packages that a
# build of CONFIG made in PACKAGES, with the library where Debian puts it,
# tarnel depending on what matches DEPENDS.
function(check_debs packages config depends)
  run(dpkg --print-architecture)
  string(STRIP "${run_output}" architecture)
  run(dpkg-architecture -qDEB_HOST_MULTIARCH)
  string(STRIP "${run_output}" triplet)
  set(LIBDIR lib/${triplet})
  string(TOLOWER "${config}" config)
  set(lib usr/${LIBDIR})
  list(TRANSFORM debian_docs PREPEND usr/share/doc/tarnel/ OUTPUT_VARIABLE tarnel_docs)
  list(TRANSFORM debian_docs PREPEND usr/share/doc/libzal-dev/ OUTPUT_VARIABLE dev_docs)
  exported_routines(routines ${NM} ${LIBRARY})
  list(TRANSFORM routines REPLACE "(.+)" "usr/share/man/man3/\\1.3.gz" OUTPUT_VARIABLE pages)
  check_deb(tarnel "${depends}"
    usr/bin/tarnel-client usr/bin/tarnel-server ${tarnel_docs} usr/share/doc/tarnel/README.md.gz
    usr/share/man/man1/tarnel-client.1.gz usr/share/man/man1/tarnel-server.1.gz)
  check_deb(libzal-dev ""
    usr/include/libzal.h usr/include/zal_printf.h usr/include/zal_version.h
    ${lib}/libzal.a ${lib}/pkgconfig/zal.pc
    ${lib}/cmake/zal/zalConfig.cmake ${lib}/cmake/zal/zalConfigVersion.cmake
    ${lib}/cmake/zal/zalTargets.cmake ${lib}/cmake/zal/zalTargets-${config}.cmake
    ${dev_docs} usr/share/man/man3/libzal.3.gz ${pages})
  check_tree(${scratch}/deb/usr README.md.gz ${debian_docs})
  # The release packaged is the newest entry of its changelog: a version
  # raised without a dated section for it in CHANGELOG.md would show the
  # one before.
  foreach(package tarnel libzal-dev)
    run(gzip -dc ${scratch}/deb/usr/share/doc/${package}/changelog.gz)
    if(NOT run_output MATCHES "^tarnel \\(${VERSION}\\) unstable; urgency=medium\n")
      string(REGEX MATCH "^[^\n]*" first "${run_output}")
      fail("${package}: the changelog begins \"${first}\", not with ${VERSION}")
    endif()
  endforeach()
  # Debug sections would carry the build's paths.
  run(objdump --section-headers ${scratch}/deb/${lib}/libzal.a)
  if(run_output MATCHES " \\.debug_")
    fail("the libzal.a of libzal-dev has debug sections")
  endif()
  consumer_with_find_package(${scratch}/deb/usr)
  consumer_with_pkg_config(${scratch}/deb/usr)
  find_program(LINTIAN lintian)
  if(LINTIAN)
    file(GLOB debs ${packages}/*.deb)
    run(${LINTIAN} --no-cfg --fail-on error,warning ${debs})
  else()
    message("lintian is not installed: the packages were not linted")
  endif()
endfunction()

# at_umask(VAR UMASK): in VAR, the start of a command line that runs the
# rest at UMASK.
function(at_umask var umask)
  set(${var} sh -c "umask ${umask} && exec \"$@\"" sh PARENT_SCOPE)
endfunction()

# make_packages(BUILD CONFIG OUT UMASK GENERATOR...): cpack of BUILD into
# OUT at UMASK, with the time of the files fixed.
function(make_packages build config out umask)
  foreach(tool dpkg-deb dpkg-shlibdeps dpkg-architecture file)
    find_program(found_${tool} ${tool})
    if(NOT found_${tool})
      skip("${tool} is not installed, cpack -G DEB needs it")
    endif()
  endforeach()
  at_umask(at ${umask})
  foreach(generator ${ARGN})
    run(${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=1700000000
      ${at} cpack --config ${build}/CPackConfig.cmake -C ${config} -G ${generator} -B ${out})
  endforeach()
endfunction()

# A group that may write is the packager's own business: umask 0002.
function(check_packages)
  make_packages(${BUILD_DIR} ${CONFIG} ${scratch}/packages 0002 DEB TGZ)
  runtime_depends(depends ${STATIC_RUNTIME})
  check_debs(${scratch}/packages ${CONFIG} "${depends}")
  file(GLOB tgz ${scratch}/packages/tarnel-${VERSION}-*.tar.gz)
  if(NOT tgz)
    fail("cpack made no tarnel-${VERSION}-*.tar.gz")
  endif()
  file(MAKE_DIRECTORY ${scratch}/tgz)
  run(${CMAKE_COMMAND} -E chdir ${scratch}/tgz ${CMAKE_COMMAND} -E tar xzf ${tgz})
  file(GLOB top ${scratch}/tgz/*)
  check_tree(${top} ${install_docs})
endfunction()

# Two builds of the default build type, in places of different lengths,
# packaged at two umasks.
function(check_reproducible)
  set(places short a/much/longer/place)
  set(umasks 0002 0022)
  foreach(place umask IN ZIP_LISTS places umasks)
    set(build ${scratch}/${place}/build)
    run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build} -DCMAKE_CXX_COMPILER=${CXX}
      -DBUILD_TESTING=OFF -DZAL_STATIC_RUNTIME=${STATIC_RUNTIME})
    build(${build})
    make_packages(${build} RelWithDebInfo ${scratch}/${place}/packages ${umask} DEB)
  endforeach()
  foreach(deb tarnel libzal-dev)
    set(sums)
    foreach(place ${places})
      file(GLOB file ${scratch}/${place}/packages/${deb}_*.deb)
      file(SHA256 ${file} sum)
      list(APPEND sums ${sum})
    endforeach()
    list(REMOVE_DUPLICATES sums)
    list(LENGTH sums kinds)
    if(NOT kinds EQUAL 1)
      list(JOIN places " and " places_text)
      fail("${deb}: the builds in ${places_text} packaged different bytes")
    endif()
  endforeach()
endfunction()

# The flags a distribution gives (dpkg-buildflags' kind, with build type
# None, which adds none of CMake's) stay on every compile line: the last
# -O is theirs, and _FORTIFY_SOURCE is theirs or, at -O0, absent. With a
# build type of CMake's, whose -O comes after the flags' and wins, the
# calls are fortified where that -O optimises. Cases "BUILD TYPE|FLAGS|
# LAST -O|_FORTIFY_SOURCE MENTIONS"; the first is built and packaged with
# the shared C++ runtime, and without the raw documents.
set(packager_cases
  "None|-O1 -g -D_FORTIFY_SOURCE=3|-O1|-D_FORTIFY_SOURCE=3"
  "None|-O0 -g|-O0|"
  "RelWithDebInfo|-O0|-O2|-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2")
function(check_packager)
  set(build ${scratch}/packager)
  foreach(case ${packager_cases})
    string(REGEX MATCH "^([^|]*)\\|([^|]*)\\|([^|]*)\\|(.*)$" case "${case}")
    set(type ${CMAKE_MATCH_1})
    set(flags ${CMAKE_MATCH_2})
    set(level ${CMAKE_MATCH_3})
    set(fortify ${CMAKE_MATCH_4})
    file(REMOVE_RECURSE ${build})
    run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build} -DCMAKE_CXX_COMPILER=${CXX}
      -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=${type} -DZAL_STATIC_RUNTIME=OFF
      -DZAL_INSTALL_DOCUMENTS=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
      "-DCMAKE_CXX_FLAGS=${flags}" -DCMAKE_EXE_LINKER_FLAGS=-Wl,-z,relro)
    file(READ ${build}/compile_commands.json commands)
    string(JSON count LENGTH "${commands}")
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
      string(JSON command GET "${commands}" ${i} command)
      string(REGEX MATCHALL " -O[^ ]*" levels " ${command}")
      list(POP_BACK levels given)
      string(REGEX MATCHALL "-[DU]_FORTIFY_SOURCE[^ ]*" mentions "${command}")
      list(JOIN mentions " " mentions)
      if(NOT given STREQUAL " ${level}" OR NOT "${mentions}" STREQUAL "${fortify}")
        fail("with build type ${type} and CXXFLAGS \"${flags}\" the last -O is \"${given}\" "
          "and _FORTIFY_SOURCE \"${mentions}\", not \"${level}\" and \"${fortify}\":\n"
          "${command}")
      endif()
    endforeach()
    if(NOT EXISTS ${scratch}/packages)
      build(${build})
      make_packages(${build} None ${scratch}/packages 0002 DEB)
      runtime_depends(depends OFF)
      check_debs(${scratch}/packages None "${depends}")
      # Without the raw documents, which the package has in forms of its own.
      set(prefix ${scratch}/packager_prefix)
      run(${CMAKE_COMMAND} --install ${build} --prefix ${prefix})
      check_tree(${prefix})
      if(EXISTS ${prefix}/${DOCDIR})
        fail("-DZAL_INSTALL_DOCUMENTS=OFF: the installation has ${prefix}/${DOCDIR}")
      endif()
    endif()
  endforeach()
endfunction()

# The source tarball of a clone, which has what git tracks at HEAD and
# nothing else, is tarnel-VERSION.tar.gz with its checksum beside it for
# `sha256sum -c`, holds what git tracks, made at umask 0002 lets no one
# but the owner write a member, and the programs build from it as the
# README says. Once a tracked file has changed, no tarball is made, and
# the refusal says why.
function(check_source)
  find_program(GIT git)
  if(NOT GIT OR NOT EXISTS ${SOURCE_DIR}/.git)
    skip("the sources are no git checkout")
  endif()
  set(clone ${scratch}/clone)
  run(${GIT} clone --quiet ${SOURCE_DIR} ${clone})
  run(${CMAKE_COMMAND} -S ${clone} -B ${clone}/build -DCMAKE_CXX_COMPILER=${CXX} -DBUILD_TESTING=OFF)
  at_umask(at 0002)
  set(make_tarball ${at} cpack --config ${clone}/build/CPackSourceConfig.cmake
    -B ${scratch}/packages)
  run(${make_tarball})
  set(top tarnel-${VERSION})
  set(tarball ${scratch}/packages/${top}.tar.gz)
  file(SHA256 ${tarball} sum)
  file(READ ${tarball}.sha256 checksum)
  if(NOT checksum STREQUAL "${sum}  ${top}.tar.gz\n")
    fail("${tarball}.sha256 holds \"${checksum}\", not the tarball's SHA-256 ${sum}")
  endif()
  # Modes "drwxr-xr-x": the group's w is the 6th letter, the others' the 9th.
  run(${CMAKE_COMMAND} -E tar tvzf ${tarball})
  string(REGEX MATCHALL "(^|\n)(.....w|........w)[^\n]*" writable "${run_output}")
  if(writable)
    fail("made at umask 0002, the source tarball has members others may write:${writable}")
  endif()
  run(${CMAKE_COMMAND} -E chdir ${scratch} ${CMAKE_COMMAND} -E tar xzf ${tarball})
  file(GLOB_RECURSE held LIST_DIRECTORIES false RELATIVE ${scratch}/${top} ${scratch}/${top}/*)
  run(${GIT} -C ${clone} -c core.quotepath=off ls-tree -r --name-only HEAD)
  string(STRIP "${run_output}" tracked)
  string(REPLACE "\n" ";" tracked "${tracked}")
  set(untracked ${held})
  list(REMOVE_ITEM untracked ${tracked})
  set(missing ${tracked})
  list(REMOVE_ITEM missing ${held})
  if(untracked OR missing)
    fail("the source tarball holds what git does not track: ${untracked}\n"
      "and lacks what it tracks: ${missing}")
  endif()
  set(build ${scratch}/${top}/build)
  run(${CMAKE_COMMAND} -S ${scratch}/${top} -B ${build} -DCMAKE_BUILD_TYPE=Release -DZAL_TESTS=OFF)
  build(${build})
  execute_process(COMMAND ${build}/client RESULT_VARIABLE status OUTPUT_VARIABLE out)
  if(NOT status EQUAL 2 OR NOT out STREQUAL usage)
    fail("the client built from the source tarball: status ${status}, \"${out}\"")
  endif()

  file(REMOVE_RECURSE ${scratch}/packages)
  file(APPEND ${clone}/README.md "A line not committed.\n")
  execute_process(COMMAND ${make_tarball} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  # CMake wraps an error's text at any space.
  string(REGEX REPLACE "[ \n]+" " " out "${out}")
  string(CONCAT refusal "No source tarball: it is made from the commit at HEAD, and these "
    "tracked files have changes not committed: M README.md Commit or stash them, then make "
    "it again. \\(CPack reports this refusal as \"Cannot initialize the generator\"\\.\\) .*"
    "CPack Error: Cannot initialize the generator TGZ")
  if(status EQUAL 0 OR EXISTS ${tarball} OR NOT out MATCHES "${refusal}")
    fail("a tarball of a tree with README.md changed: status ${status}\n${out}")
  endif()
endfunction()

# The whole install suite again, on a build that uses the shared C++
# runtime, as a distribution builds it: what it installs and packages, and
# how. Its build has the tests configured, which define the suite, but
# builds only what an installation holds (TARGETS, comma-separated), and
# cpack, which installs, does not build the rest.
function(check_shared_runtime)
  set(build ${scratch}/shared_runtime)
  run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build} -DCMAKE_CXX_COMPILER=${CXX}
    -DZAL_STATIC_RUNTIME=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON)
  string(REPLACE "," ";" targets "${TARGETS}")
  build(${build} --target ${targets})
  run(${CMAKE_CTEST_COMMAND} --test-dir ${build} --label-regex "^install$"
    --parallel ${jobs} --no-tests=error --output-on-failure)
endfunction()

# A build with link-time optimisation, as a distribution's may ask for it
# (Release's -O3 with -flto): the unit tests (UNIT_TESTS, comma-separated),
# whose fakes the linker attaches with --wrap, pass. Nothing else is built.
function(check_lto)
  set(build ${scratch}/lto)
  run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build} -DCMAKE_CXX_COMPILER=${CXX}
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-flto)
  string(REPLACE "," ";" unit_tests "${UNIT_TESTS}")
  build(${build} --target ${unit_tests})
  run(${CMAKE_CTEST_COMMAND} --test-dir ${build} --label-regex "^unit$"
    --parallel ${jobs} --no-tests=error --output-on-failure)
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
elseif(HOW STREQUAL "reproducible")
  check_reproducible()
elseif(HOW STREQUAL "packager")
  check_packager()
elseif(HOW STREQUAL "source")
  check_source()
elseif(HOW STREQUAL "shared_runtime")
  check_shared_runtime()
elseif(HOW STREQUAL "lto")
  check_lto()
else()
  fail("HOW is find_package, pkg_config, subdirectory, package, reproducible, packager, "
    "source, shared_runtime or lto, not \"${HOW}\"")
endif()
file(REMOVE_RECURSE "${scratch}")
