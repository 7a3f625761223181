# i686, 32-bit x86: long and pointers of 32 bits.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ZAL_TRIPLET i686-linux-gnu)
# An amd64 kernel runs 32-bit x86 programs itself: the target's dynamic
# loader starts them, with the target's libraries. Not qemu-i386, whose 7.2
# hangs in the child of every fork() of a dynamically linked program.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/${ZAL_TRIPLET}/lib/ld-linux.so.2
  --library-path /usr/${ZAL_TRIPLET}/lib)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
