# 64-bit Windows with Debian's mingw-w64 cross compiler (g++-mingw-w64-x86-64-posix, whose
# threads are std::thread's): cmake -DCMAKE_TOOLCHAIN_FILE=...
#
# The compiler's run-time (libgcc, libstdc++, winpthread) is linked into every program, so a
# program needs only Windows' own DLLs and SDL2.dll beside it. Wine runs the programs here.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(kardo_windows_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${kardo_windows_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${kardo_windows_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${kardo_windows_triplet}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${kardo_windows_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

find_program(KARDO_WINE /usr/lib/wine/wine64 NO_CMAKE_FIND_ROOT_PATH)
if(KARDO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${KARDO_WINE}" CACHE STRING "How this machine runs the programs")
endif()
