# Debian arm64 (64-bit ARM, little-endian, `char` unsigned): cmake -DCMAKE_TOOLCHAIN_FILE=...
set(KARDO_CROSS_TRIPLET aarch64-linux-gnu)
set(KARDO_CROSS_PROCESSOR aarch64)
set(KARDO_CROSS_DEB_ARCH arm64)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
