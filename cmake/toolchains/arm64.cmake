# arm64 (aarch64), 64-bit ARM: little-endian like amd64, char unsigned.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(ZAL_TRIPLET aarch64-linux-gnu)
set(ZAL_QEMU aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
