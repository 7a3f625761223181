# Fails when a routine declared in one of the headers has no entry in the
# page: cmake -DPAGE=file "-DHEADERS=a.h;b.h" -P routines.cmake
file(READ ${PAGE} page)
set(missing "")
foreach(header ${HEADERS})
  # A declaration starts a line with its type: "char *zal_strdup(...".
  file(STRINGS ${header} declarations REGEX "^[a-z].*[a-z_0-9]+\\(")
  foreach(declaration ${declarations})
    string(REGEX MATCH "([a-z_0-9]+)\\(" match "${declaration}")
    set(name ${CMAKE_MATCH_1})
    if(NOT page MATCHES "[^a-z_0-9]${name}[^a-z_0-9]")
      list(APPEND missing ${name})
    endif()
  endforeach()
endforeach()
if(missing)
  message(FATAL_ERROR "${PAGE} does not name: ${missing}")
endif()
