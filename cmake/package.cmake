# cpack -G DEB and cpack -G TGZ from a build: the programs, the library with
# its headers, CMake package and zal.pc, the manual pages and the documents,
# as `cmake --install` lays them out.
set(CPACK_PACKAGE_NAME tarnel)
set(CPACK_PACKAGE_VENDOR "The tarnel developers")
set(CPACK_PACKAGE_CONTACT "The tarnel developers <maintainers@tarnel.invalid>"
  CACHE STRING "Maintainer named in the Debian package")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "text passed between processes with SIGUSR1 and SIGUSR2, and libzal")
set(CPACK_PACKAGE_DESCRIPTION
  "tarnel-server rebuilds characters from the SIGUSR1 and SIGUSR2 signals it
receives, one signal a bit, and prints every character with the text so far;
tarnel-client sends a text to it that way. Both are built on libzal, a small
static C library of memory, text, number and unbuffered output routines and
zal_printf, a formatted print with its own format scanner, shipped here with
its headers, a CMake package and a pkg-config file.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
# dpkg-shlibdeps reads the dependencies off the programs: the C library,
# since they link nothing else.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
