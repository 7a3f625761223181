# exported_routines(VAR NM LIBRARY): the C routines LIBRARY exports, by
# the names `nm` gives, in VAR.
function(exported_routines var nm library)
  execute_process(COMMAND ${nm} --defined-only --extern-only ${library}
    OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "\n[0-9a-f]+ T zal_[a-z_0-9]+" routines "${listing}")
  list(TRANSFORM routines REPLACE "^\n[0-9a-f]+ T " "")
  if(NOT routines)
    message(FATAL_ERROR "${nm} found no zal_ routine in ${library}")
  endif()
  set(${var} ${routines} PARENT_SCOPE)
endfunction()
