# Installs libzal.a, its headers, its manual pages, the CMake package zal (find_package(zal)
# gives the target zal::zal) and the pkg-config file zal.pc, all relocatable:
# they find each other from where they are, so the tree may be moved and
# packaged under another prefix.
include(CMakePackageConfigHelpers)

set(zal_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/zal)
install(TARGETS zal EXPORT zalTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES includes/libzal.h includes/zal_printf.h
  ${CMAKE_CURRENT_BINARY_DIR}/includes/zal_version.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES man/libzal.3 man/zal_printf.3 DESTINATION ${CMAKE_INSTALL_MANDIR}/man3)
install(EXPORT zalTargets NAMESPACE zal:: DESTINATION ${zal_cmake_dir})

configure_package_config_file(cmake/zalConfig.cmake.in zalConfig.cmake
  INSTALL_DESTINATION ${zal_cmake_dir})
# 1.x releases keep the interface of 1.0.
write_basic_package_version_file(zalConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/zalConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/zalConfigVersion.cmake
  DESTINATION ${zal_cmake_dir})

# zal.pc names its directories from its own place (${pcfiledir}), unless
# they were given as absolute paths.
file(RELATIVE_PATH zal_pc_to_prefix
  ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" zal_pc_to_prefix "${zal_pc_to_prefix}")
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(zal_pc_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(zal_pc_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
configure_file(cmake/zal.pc.in zal.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/zal.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
