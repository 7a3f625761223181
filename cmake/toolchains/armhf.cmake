# armhf, 32-bit ARM with hardware floating point: long and pointers of 32 bits, char unsigned.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(ZAL_TRIPLET arm-linux-gnueabihf)
set(ZAL_QEMU arm)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
