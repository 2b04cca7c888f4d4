# Debian s390x (64-bit IBM Z, big-endian, `char` unsigned): cmake -DCMAKE_TOOLCHAIN_FILE=...
set(KARDO_CROSS_TRIPLET s390x-linux-gnu)
set(KARDO_CROSS_PROCESSOR s390x)
set(KARDO_CROSS_DEB_ARCH s390x)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
