# What every cross build shares, for the toolchain file of its processor,
# which first sets ZAL_TRIPLET (Debian's name of the target) and either
# ZAL_QEMU (qemu-user's name of the processor) or an emulator of its own:
# Debian's cross compiler, the target's libraries from its cross packages
# under /usr/ZAL_TRIPLET, and what runs the programs built, from CTest and
# from the tests.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${ZAL_TRIPLET}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${ZAL_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# By default qemu-user, given the target's dynamic loader and libraries. A
# full path: the tests start the programs with execve(), which does not
# search PATH.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-${ZAL_QEMU} -L /usr/${ZAL_TRIPLET})
endif()
