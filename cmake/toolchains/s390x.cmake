# s390x, 64-bit IBM Z: big-endian.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(ZAL_TRIPLET s390x-linux-gnu)
set(ZAL_QEMU s390x)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
