# Run by cpack after it has made the packages (CPACK_POST_BUILD_SCRIPTS):
# cpack gives each member of a .deb's ar archive (debian-binary,
# control.tar.gz, data.tar.gz) the mode its file got from the packager's
# umask. Each becomes 0644, as dpkg-deb makes them, so that the package is
# the same bytes whatever the umask.
foreach(deb ${CPACK_PACKAGE_FILES})
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  file(SIZE ${deb} size)
  # After the magic "!<arch>\n", each member: a header of 60 bytes, its
  # mode in octal at 40, its size in decimal at 48; then its bytes, padded
  # to an even count.
  set(header 8)
  while(header LESS size)
    file(READ ${deb} member_size OFFSET ${header} LIMIT 60)
    string(SUBSTRING "${member_size}" 48 10 member_size)
    string(STRIP "${member_size}" member_size)
    math(EXPR mode_at "${header} + 40")
    execute_process(COMMAND printf "100644  "
      COMMAND dd of=${deb} bs=1 seek=${mode_at} conv=notrunc status=none
      COMMAND_ERROR_IS_FATAL ANY)
    math(EXPR header "${header} + 60 + ${member_size} + ${member_size} % 2")
  endwhile()
endforeach()
