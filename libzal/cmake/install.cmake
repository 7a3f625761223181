# Installs libzal.a, its headers, its manual pages, the CMake package zal (find_package(zal)
# gives the target zal::zal) and the pkg-config file zal.pc, all relocatable:
# they find each other from where they are, so the tree may be moved and
# packaged under another prefix. The headers and pages are the component
# `headers`, the rest, which lies in the library directory, `library`.
include(CMakePackageConfigHelpers)
find_program(ZAL_GZIP gzip REQUIRED)

# zal_install_man_pages(COMPONENT DESTINATION PAGE...): installs the pages
# compressed as Debian wants them (gzip -9n: best, and neither name nor
# time inside, so that two builds give the same bytes); man reads them so
# on every system.
function(zal_install_man_pages component destination)
  set(pages)
  foreach(page ${ARGN})
    get_filename_component(name ${page} NAME)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/man/${name})
    add_custom_command(OUTPUT ${out}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${page} ${out}
      COMMAND ${ZAL_GZIP} -9nf ${out}
      DEPENDS ${page} VERBATIM)
    list(APPEND pages ${out}.gz)
  endforeach()
  add_custom_target(zal_${component}_man_pages ALL DEPENDS ${pages})
  install(FILES ${pages} DESTINATION ${destination} COMPONENT ${component})
endfunction()

install(FILES includes/libzal.h includes/zal_printf.h
  ${CMAKE_CURRENT_BINARY_DIR}/includes/zal_version.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT headers)
# `man 3 NAME` finds every routine: each that a header declares has a page
# of one line, ".so man3/HEADER.3", that shows the page of its header.
set(pages)
foreach(header libzal zal_printf)
  set(page ${CMAKE_CURRENT_SOURCE_DIR}/man/${header}.3)
  list(APPEND pages ${page})
  set(declarations ${CMAKE_CURRENT_SOURCE_DIR}/includes/${header}.h)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${declarations})
  # A declaration starts a line with its type: "char *zal_strdup(...".
  file(STRINGS ${declarations} declarations REGEX "^[a-z].*[a-z_0-9]+\\(")
  foreach(declaration ${declarations})
    string(REGEX MATCH "([a-z_0-9]+)\\(" routine "${declaration}")
    if(NOT CMAKE_MATCH_1 STREQUAL header)
      set(link ${CMAKE_CURRENT_BINARY_DIR}/man_links/${CMAKE_MATCH_1}.3)
      file(CONFIGURE OUTPUT ${link} CONTENT ".so man3/${header}.3\n")
      list(APPEND pages ${link})
    endif()
  endforeach()
endforeach()
zal_install_man_pages(headers ${CMAKE_INSTALL_MANDIR}/man3 ${pages})

# 1.x releases keep the interface of 1.0.
write_basic_package_version_file(zalConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)

# A directory as zal.pc names it: from ${prefix}, unless given as an
# absolute path.
function(zal_pc_path var dir)
  if(IS_ABSOLUTE "${dir}")
    set(${var} "${dir}" PARENT_SCOPE)
  else()
    set(${var} "\${prefix}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

# zal_install_library(LIBDIR COMPONENT [EXCLUDE_FROM_ALL]): libzal.a, the
# CMake package and zal.pc in LIBDIR. A package may want another library
# directory than `cmake --install` (Debian's lib/<triplet>), and the CMake
# package names the library by its place: each place is installed by a
# component of its own, with an export set of its own. zal.pc carries the
# version of the project that calls this, which is libzal's.
function(zal_install_library libdir component)
  set(zal_cmake_dir ${libdir}/cmake/zal)
  get_target_property(zal_binary_dir zal BINARY_DIR)
  set(generated ${zal_binary_dir}/${component})
  # The include directory is the target's own INSTALL_INTERFACE already.
  install(TARGETS zal EXPORT zal_${component}
    ARCHIVE DESTINATION ${libdir} COMPONENT ${component} ${ARGN})
  # Installed stripped (cmake --install --strip, and every package), the
  # library keeps its symbols and loses its debug sections, which name the
  # build's paths and would make the package differ with them.
  set(installed ${libdir}/$<TARGET_FILE_NAME:zal>)
  if(NOT IS_ABSOLUTE ${libdir})
    set(installed \${CMAKE_INSTALL_PREFIX}/${installed})
  endif()
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug --remove-section=.comment
        --enable-deterministic-archives
        \"\$ENV{DESTDIR}${installed}\" COMMAND_ERROR_IS_FATAL ANY)
    endif()" COMPONENT ${component} ${ARGN})
  install(EXPORT zal_${component} NAMESPACE zal:: FILE zalTargets.cmake
    DESTINATION ${zal_cmake_dir} COMPONENT ${component} ${ARGN})

  configure_package_config_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/zalConfig.cmake.in
    ${generated}/zalConfig.cmake INSTALL_DESTINATION ${zal_cmake_dir})
  install(FILES ${generated}/zalConfig.cmake
    ${zal_binary_dir}/zalConfigVersion.cmake
    DESTINATION ${zal_cmake_dir} COMPONENT ${component} ${ARGN})

  # zal.pc finds the prefix from its own place (${pcfiledir}).
  get_filename_component(full_libdir ${libdir} ABSOLUTE BASE_DIR ${CMAKE_INSTALL_PREFIX})
  file(RELATIVE_PATH zal_pc_to_prefix ${full_libdir}/pkgconfig ${CMAKE_INSTALL_PREFIX})
  string(REGEX REPLACE "/$" "" zal_pc_to_prefix "${zal_pc_to_prefix}")
  zal_pc_path(zal_pc_LIBDIR ${libdir})
  zal_pc_path(zal_pc_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR})
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/zal.pc.in ${generated}/zal.pc @ONLY)
  install(FILES ${generated}/zal.pc
    DESTINATION ${libdir}/pkgconfig COMPONENT ${component} ${ARGN})
endfunction()

zal_install_library(${CMAKE_INSTALL_LIBDIR} library)
