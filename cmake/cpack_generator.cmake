# Read by cpack before each package it makes (CPACK_PROJECT_CONFIG_FILE),
# with the CPACK_ variables that package.cmake set.
if(CPACK_INSTALLED_DIRECTORIES)
  # The source tarball, which packs directories: instead of the whole
  # source directory, with its build trees and .git, a copy of the files
  # git tracks as they are in the working tree.
  list(GET CPACK_INSTALLED_DIRECTORIES 0 source_dir)
  set(copy ${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/tracked-files)
  find_program(GIT git)
  if(NOT GIT OR NOT EXISTS ${source_dir}/.git)
    message(FATAL_ERROR "The source tarball is made from a git checkout; ${source_dir} is none")
  endif()
  execute_process(COMMAND ${GIT} -c core.quotepath=off ls-files
    WORKING_DIRECTORY ${source_dir}
    OUTPUT_VARIABLE tracked OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "\n" ";" tracked "${tracked}")
  file(REMOVE_RECURSE ${copy})
  foreach(file ${tracked})
    # A file deleted but not yet removed from git is no longer there.
    if(EXISTS ${source_dir}/${file})
      get_filename_component(dir ${copy}/${file} DIRECTORY)
      file(COPY ${source_dir}/${file} DESTINATION ${dir})
    endif()
  endforeach()
  set(CPACK_INSTALLED_DIRECTORIES "${copy};/")
elseif(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_COMPONENTS_ALL ${CPACK_TARNEL_DEB_COMPONENTS})
endif()
