# i686, 32-bit x86: long and pointers of 32 bits.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ZAL_TRIPLET i686-linux-gnu)
set(ZAL_QEMU qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
