# cpack -G DEB makes the two packages a distribution would ship: tarnel
# (the programs, their pages and documents) and libzal-dev (the library, its
# headers, CMake package, zal.pc and pages), each with the copyright file and
# changelog Debian asks for, the library under lib/<triplet> whatever prefix
# the build was configured with. cpack -G TGZ makes one tarball of what
# `cmake --install` installs. `cpack --config CPackSourceConfig.cmake` makes
# the source tarball, tarnel-VERSION.tar.gz and its .sha256: what git
# tracks at HEAD (cpack_generator.cmake).
set(CPACK_PACKAGE_NAME tarnel)
set(CPACK_PACKAGE_VENDOR "The tarnel developers")
set(CPACK_PACKAGE_CONTACT "The tarnel developers <maintainers@tarnel.invalid>"
  CACHE STRING "Maintainer named in the Debian packages")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_STRIP_FILES ON)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_generator.cmake)
set(CPACK_COMPONENTS_ALL programs documents headers library)
# The same modes whatever the umask of the one who packages: those of the
# directories, and those of the members of each .deb (member_modes.cmake).
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian/member_modes.cmake)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The source tarball, tarnel-VERSION.tar.gz with its .sha256:
# cpack_generator.cmake packs the files git tracks at HEAD instead of the
# whole source directory.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION})
set(CPACK_SOURCE_IGNORE_FILES "")

# The Debian packages.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE tarnel)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME tarnel)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION utils)
# dpkg-shlibdeps reads the dependencies off the programs: the C library,
# since they link nothing else.
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION
  "text passed between processes with SIGUSR1 and SIGUSR2
tarnel-server rebuilds characters from the SIGUSR1 and SIGUSR2 signals it
receives, one signal a bit, and prints every character with the text so far;
tarnel-client sends a text to it that way, each signal once the one before
has been taken.")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libzal-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
  "static C library of text routines and zal_printf
libzal holds memory, text, number and unbuffered output routines and
zal_printf, a formatted print with its own format scanner. This package has
the static library, its C headers, the CMake package zal (target zal::zal),
zal.pc for pkg-config and the manual pages.")

# Each Debian package is a group of components: `programs` makes tarnel,
# `development` libzal-dev.
foreach(component programs programs_debian)
  string(TOUPPER ${component} component)
  set(CPACK_COMPONENT_${component}_GROUP programs)
endforeach()
foreach(component headers library library_multiarch development_debian)
  string(TOUPPER ${component} component)
  set(CPACK_COMPONENT_${component}_GROUP development)
endforeach()
set(CPACK_TARNEL_DEB_COMPONENTS programs programs_debian headers development_debian)
# The library goes where Debian wants it, lib/<triplet>. GNUInstallDirs,
# which `cmake --install` keeps to, picks that only for the prefix /usr;
# for any other, the library is installed a second time, for the package.
set(debian_libdir lib/${CMAKE_LIBRARY_ARCHITECTURE})
if(CMAKE_LIBRARY_ARCHITECTURE AND NOT debian_libdir STREQUAL CMAKE_INSTALL_LIBDIR)
  zal_install_library(${debian_libdir} library_multiarch EXCLUDE_FROM_ALL)
  list(APPEND CPACK_TARNEL_DEB_COMPONENTS library_multiarch)
else()
  list(APPEND CPACK_TARNEL_DEB_COMPONENTS library)
endif()

# The copyright file, in Debian's machine-readable form, from LICENSE.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
if(NOT license MATCHES "Copyright \\(c\\) ([^\n]+)\n+(.+)$")
  message(FATAL_ERROR "LICENSE has no line \"Copyright (c) YEAR HOLDER\"")
endif()
set(copyright ${CMAKE_MATCH_1})
string(STRIP "${CMAKE_MATCH_2}" license)
string(REPLACE "\n\n" "\n.\n" license "${license}")
string(REPLACE "\n" "\n " license " ${license}")
set(debian ${PROJECT_BINARY_DIR}/debian)
configure_file(cmake/debian/copyright.in ${debian}/copyright @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)

# The changelog, in Debian's form, from CHANGELOG.md, and the README,
# compressed as Debian compresses every document of more than 4 kB. With
# the copyright file, they stand in the Debian packages for the documents
# that `cmake --install` installs.
find_program(ZAL_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${debian}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/CHANGELOG.md
    -DOUT=${debian}/changelog -DSOURCE=tarnel "-DMAINTAINER=${CPACK_PACKAGE_CONTACT}"
    -P ${CMAKE_CURRENT_LIST_DIR}/debian/changelog.cmake
  COMMAND ${ZAL_GZIP} -9nf ${debian}/changelog
  DEPENDS CHANGELOG.md ${CMAKE_CURRENT_LIST_DIR}/debian/changelog.cmake VERBATIM)
add_custom_command(OUTPUT ${debian}/README.md.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/README.md ${debian}/README.md
  COMMAND ${ZAL_GZIP} -9nf ${debian}/README.md
  DEPENDS README.md VERBATIM)
add_custom_target(tarnel_debian_documents ALL
  DEPENDS ${debian}/changelog.gz ${debian}/README.md.gz)
install(FILES ${debian}/copyright ${debian}/changelog.gz ${debian}/README.md.gz
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tarnel
  COMPONENT programs_debian EXCLUDE_FROM_ALL)
install(FILES ${debian}/copyright ${debian}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/libzal-dev
  COMPONENT development_debian EXCLUDE_FROM_ALL)

include(CPack)
