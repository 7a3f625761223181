# Read by cpack before each package it makes (CPACK_PROJECT_CONFIG_FILE),
# with the CPACK_ variables that package.cmake set.
if(CPACK_INSTALLED_DIRECTORIES)
  # The source tarball, which packs directories: instead of the whole
  # source directory, with its build trees and .git, the files git tracks
  # as they are at HEAD. A change not yet committed would go out under a
  # commit that does not have it: the tarball is refused instead.
  list(GET CPACK_INSTALLED_DIRECTORIES 0 source_dir)
  set(copy ${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/tracked-files)
  # refuse(WHY...): no tarball, and why. CPack then ends with a line of its
  # own that names no cause, and that the refusal names.
  macro(refuse)
    message(FATAL_ERROR "No source tarball: " ${ARGV} " (CPack reports this refusal "
      "as \"Cannot initialize the generator\".)")
  endmacro()
  find_program(GIT git)
  if(NOT GIT OR NOT EXISTS ${source_dir}/.git)
    refuse("it is made from a git checkout, and ${source_dir} is none.")
  endif()
  execute_process(COMMAND ${GIT} status --porcelain --untracked-files=no
    WORKING_DIRECTORY ${source_dir}
    OUTPUT_VARIABLE changed OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  if(changed)
    refuse("it is made from the commit at HEAD, and these tracked files have changes "
      "not committed:\n${changed}\nCommit or stash them, then make it again.")
  endif()
  file(REMOVE_RECURSE ${copy})
  file(MAKE_DIRECTORY ${copy})
  execute_process(COMMAND ${GIT} -c tar.umask=022 archive --format=tar -o ${copy}.tar HEAD
    WORKING_DIRECTORY ${source_dir} COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${copy}.tar
    WORKING_DIRECTORY ${copy} COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE ${copy}.tar)
  set(CPACK_INSTALLED_DIRECTORIES "${copy};/")
  # tarnel-VERSION.tar.gz.sha256 beside it, for `sha256sum -c`.
  set(CPACK_PACKAGE_CHECKSUM SHA256)
elseif(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_COMPONENTS_ALL ${CPACK_TARNEL_DEB_COMPONENTS})
endif()
