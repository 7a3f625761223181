# The programs have what cmake/harden.cmake added to them (HARDENED,
# comma-separated): pie, position-independent code; stack_protector, a
# stack protector, which calls __stack_chk_fail; relro, a segment made
# read-only once relocated (GNU_RELRO); and now, every symbol bound at
# start (BIND_NOW), so that the segment holds the whole offset table: full
# RELRO. Fortifying is seen on the compile lines (check.cmake, packager).
#   cmake -DREADELF=... -DHARDENED=... -DPROGRAMS=... -P hardening.cmake

# Cases "WHAT|READELF'S OPTIONS|WHAT IT SHOWS OF A PROGRAM THAT HAS IT".
set(cases
  "pie|--file-header|Type: +DYN "
  "stack_protector|--dyn-syms --wide| __stack_chk_fail@"
  "relro|--program-headers --wide| GNU_RELRO "
  "now|--dynamic|\\(FLAGS\\) +BIND_NOW")
string(REPLACE "," ";" hardened "${HARDENED}")
string(REPLACE "," ";" programs "${PROGRAMS}")
set(missing)
foreach(case ${cases})
  string(REGEX MATCH "^([^|]*)\\|([^|]*)\\|(.*)$" case "${case}")
  set(what ${CMAKE_MATCH_1})
  set(asked "${CMAKE_MATCH_2}")
  set(shows "${CMAKE_MATCH_3}")
  separate_arguments(options UNIX_COMMAND "${asked}")
  list(FIND hardened ${what} added)
  if(added EQUAL -1)
    continue()
  endif()
  foreach(program ${programs})
    execute_process(COMMAND ${READELF} ${options} ${program}
      RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT status EQUAL 0 OR NOT out MATCHES "${shows}")
      list(APPEND missing "${program} has no ${what}: readelf ${asked} shows no \"${shows}\"")
    endif()
  endforeach()
endforeach()
if(missing)
  list(JOIN missing "\n" missing)
  message(FATAL_ERROR "${missing}")
endif()
