# source_entries(VAR DIR): the files and folders at the top of the source
# tree DIR, less its build trees (build, build-NAME) and .git.
function(source_entries var dir)
  file(GLOB entries LIST_DIRECTORIES true ${dir}/* ${dir}/.*)
  list(FILTER entries EXCLUDE REGEX "/(build[^/]*|\\.git|\\.\\.?)$")
  set(${var} ${entries} PARENT_SCOPE)
endfunction()
