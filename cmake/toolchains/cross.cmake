# What every cross build shares, for the toolchain file of its processor,
# which first sets ZAL_TRIPLET (Debian's name of the target) and ZAL_QEMU
# (the qemu-user program that runs it): Debian's cross compiler, the
# target's libraries from its cross packages under /usr/ZAL_TRIPLET, and
# qemu-user to run what was built, from CTest and from the tests.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${ZAL_TRIPLET}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${ZAL_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# A full path: the tests start the programs with execve(), which does not
# search PATH. -L gives the target's dynamic loader and libraries.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/${ZAL_QEMU} -L /usr/${ZAL_TRIPLET})
