# Building for another Debian architecture on this machine with Debian's cross compilers
# (crossbuild-essential-ARCH). The architecture's own file sets KARDO_CROSS_TRIPLET and
# KARDO_CROSS_PROCESSOR and then includes this one.
#
# Libraries of the architecture come from Debian's multiarch folders (libsdl2-dev:arm64 after
# dpkg --add-architecture arm64); the programs made run on this machine under qemu-user,
# which also writes the manual pages from their --help.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${KARDO_CROSS_PROCESSOR})
set(CMAKE_C_COMPILER ${KARDO_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${KARDO_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${KARDO_CROSS_TRIPLET})

# Headers and libraries of the target only, from the cross compiler's own folder and the
# multiarch ones; programs (python3, gzip, qemu) from this machine.
set(CMAKE_FIND_ROOT_PATH /usr/${KARDO_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${KARDO_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig)

# qemu-user runs the programs. Where the architecture's C library is installed through
# multiarch (libc6:arm64, which libsdl2-dev:arm64 brings), the programs load it and every
# other library from there, as on the real machine; otherwise the cross compiler's own
# copy serves, under -L. The two must not be mixed: a loader of one with a C library of the
# other can hang the program.
find_program(KARDO_CROSS_QEMU qemu-${KARDO_CROSS_PROCESSOR})
if(KARDO_CROSS_QEMU)
  set(kardo_cross_run ${KARDO_CROSS_QEMU})
  if(NOT EXISTS /usr/lib/${KARDO_CROSS_TRIPLET}/libc.so.6)
    list(APPEND kardo_cross_run -L /usr/${KARDO_CROSS_TRIPLET})
  endif()
  # Kept in the cache, where the tests that run the programs read it.
  set(CMAKE_CROSSCOMPILING_EMULATOR "${kardo_cross_run}" CACHE STRING "How this machine runs the programs")
endif()
