# What `make install` puts where, the CMake package and pkg-config file of the library, and
# the Debian packages that `make package` builds with CPack.
#
# Components: "game" (the programs, their data, desktop entry, icons, manual pages and
# documents) and "dev" (headers, static libraries, CMake package, pkg-config file).

include(CMakePackageConfigHelpers)

find_program(KARDO_INSTALL_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT KARDO_INSTALL_PYTHON)
  find_program(KARDO_INSTALL_PYTHON python3)
endif()

set(KARDO_MAINTAINER "The Kardo developers <maintainers@users.noreply.c-seed-86f76347.example>"
    CACHE STRING "Name and address of the packages' maintainer")
option(KARDO_PACKAGE "Install the Debian package's own documents (copyright, changelog)" OFF)

set(kardo_docdir ${CMAKE_INSTALL_DATADIR}/doc/kardo)
set(kardo_generated ${CMAKE_BINARY_DIR}/install-files)

# ----- The programs ------------------------------------------------------------------------
# Every program of this list that the tree builds is installed, with its manual page, written
# in scdoc's markup in docs/man/: section 6 for the games, 1 for the tools.
set(KARDO_PROGRAMS kardo kardo-edit kardo-view kardo-modes)
set(KARDO_GAMES kardo kardo-edit)

find_program(KARDO_SCDOC scdoc)
if(NOT KARDO_SCDOC AND NOT CMAKE_CROSSCOMPILING)
  message(STATUS "No scdoc: the manual pages are neither made nor installed")
endif()
set(kardo_man_outputs)
foreach(program IN LISTS KARDO_PROGRAMS)
  if(NOT TARGET ${program})
    continue()
  endif()
  if(program IN_LIST KARDO_GAMES)
    set(section 6)
  else()
    set(section 1)
  endif()
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT game)
  if(KARDO_SCDOC)
    set(source ${CMAKE_SOURCE_DIR}/docs/man/${program}.${section}.scd)
    set(page ${kardo_generated}/man/${program}.${section})
    add_custom_command(OUTPUT ${page} ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${kardo_generated}/man
      COMMAND ${CMAKE_COMMAND} -DSCDOC=${KARDO_SCDOC} -DSOURCE=${source} -DOUTPUT=${page}
              -DVERSION=${PROJECT_VERSION} -DDATA_DIR=${CMAKE_INSTALL_FULL_DATADIR}/kardo
              -DDOC_DIR=${CMAKE_INSTALL_FULL_DATADIR}/doc/kardo
              -P ${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake
      DEPENDS ${source} ${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake
      COMMENT "Writing the manual page ${program}.${section}")
    list(APPEND kardo_man_outputs ${page} ${page}.gz)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT game)
  endif()
endforeach()

# ----- Data, desktop entry, icons, documents -------------------------------------------------
list(TRANSFORM KARDO_DATA_FILES PREPEND ${CMAKE_SOURCE_DIR}/assets/ OUTPUT_VARIABLE kardo_data)
install(FILES ${kardo_data} DESTINATION ${CMAKE_INSTALL_DATADIR}/kardo COMPONENT game)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/kardo.desktop
    ${CMAKE_SOURCE_DIR}/packaging/kardo-edit.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT game)

set(kardo_icon_outputs)
if(KARDO_INSTALL_PYTHON)
  foreach(size 32 64 128)
    list(APPEND kardo_icon_outputs ${kardo_generated}/icons/kardo-${size}.png)
    install(FILES ${kardo_generated}/icons/kardo-${size}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
      RENAME kardo.png COMPONENT game)
  endforeach()
  add_custom_command(OUTPUT ${kardo_icon_outputs}
    COMMAND ${KARDO_INSTALL_PYTHON} ${CMAKE_SOURCE_DIR}/assets/make_artwork.py
            --icons ${kardo_generated}/icons
    DEPENDS ${CMAKE_SOURCE_DIR}/assets/make_artwork.py
    COMMENT "Drawing the icons from the artwork")
else()
  message(STATUS "No python3: the icons are neither drawn nor installed")
endif()
add_custom_target(kardo_install_files ALL DEPENDS ${kardo_man_outputs} ${kardo_icon_outputs})

configure_file(${CMAKE_SOURCE_DIR}/packaging/copyright.in ${kardo_generated}/copyright @ONLY)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/NOT-BUGS.md
    ${kardo_generated}/copyright ${CMAKE_SOURCE_DIR}/packaging/kardo.conf.example
  DESTINATION ${kardo_docdir} COMPONENT game)

# ----- The library ---------------------------------------------------------------------------
# The public headers, the ones README.md's table names; each keeps its layer folder under
# include/kardo, so "svga/svga.h" is found the same way as in this tree. A layer's own
# headers live in its detail/ folder and are not installed; no installed header includes
# SDL.
set(KARDO_PUBLIC_HEADERS
  platform/bmp_picture.h
  platform/bytes.h
  platform/console.h
  platform/files.h
  platform/real_files.h
  platform/host.h
  platform/interrupts.h
  platform/keyboard.h
  platform/machine.h
  platform/mouse_driver.h
  platform/ports.h
  platform/rom_fonts.h
  platform/timer.h
  platform/vbe.h
  platform/video_memory.h
  core/core.h
  core/pixel_form.h
  mouse/mouse.h
  svga/svga.h
  imaging/imaging.h
  host/numbers.h
  host/options.h
  host/program.h
  host/output_failure.h
  host/script.h
  host/session_host.h
  host/settings.h
  host/steering.h
  host/window_host.h)
foreach(header IN LISTS KARDO_PUBLIC_HEADERS)
  get_filename_component(folder ${header} DIRECTORY)
  install(FILES ${CMAKE_SOURCE_DIR}/${header}
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kardo/${folder} COMPONENT dev)
endforeach()

# The libraries under their exported names (Kardo::NAME), lowest layer last: the link
# order of a static link.
set(kardo_exported
  kardo_program window
  kardo_host_sdl host_sdl
  kardo_host host
  kardo_imaging imaging
  kardo_svga svga
  kardo_mouse mouse
  kardo_core core
  kardo_platform platform)
set(kardo_export_targets)
set(KARDO_PC_LIBS)
while(kardo_exported)
  list(POP_FRONT kardo_exported target name)
  if(NOT TARGET ${target})
    continue()
  endif()
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
  string(APPEND KARDO_PC_LIBS " -l${target}")
  target_include_directories(${target} INTERFACE
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/kardo>)
  target_compile_features(${target} INTERFACE cxx_std_20)
  list(APPEND kardo_export_targets ${target})
endwhile()
string(STRIP "${KARDO_PC_LIBS}" KARDO_PC_LIBS)
install(TARGETS ${kardo_export_targets} EXPORT KardoTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)

set(kardo_cmakedir ${CMAKE_INSTALL_LIBDIR}/cmake/Kardo)
install(EXPORT KardoTargets NAMESPACE Kardo:: DESTINATION ${kardo_cmakedir} COMPONENT dev)
# The window host loads SDL2 itself (host/sdl/loader.cpp): a link needs the dynamic loader's
# library, not SDL2.
set(KARDO_PC_DL)
if(TARGET kardo_host_sdl AND CMAKE_DL_LIBS)
  list(TRANSFORM CMAKE_DL_LIBS PREPEND "-l" OUTPUT_VARIABLE KARDO_PC_DL)
  list(JOIN KARDO_PC_DL " " KARDO_PC_DL)
endif()
configure_package_config_file(${CMAKE_SOURCE_DIR}/packaging/KardoConfig.cmake.in
  ${kardo_generated}/KardoConfig.cmake INSTALL_DESTINATION ${kardo_cmakedir})
write_basic_package_version_file(${kardo_generated}/KardoConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${kardo_generated}/KardoConfig.cmake ${kardo_generated}/KardoConfigVersion.cmake
  DESTINATION ${kardo_cmakedir} COMPONENT dev)

# The pkg-config file finds the prefix from its own place, so an unpacked or DESTDIR tree
# works as well as the installed one.
set(kardo_pcdir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH KARDO_PC_TO_PREFIX ${CMAKE_INSTALL_PREFIX}/${kardo_pcdir} ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" KARDO_PC_TO_PREFIX "${KARDO_PC_TO_PREFIX}")
configure_file(${CMAKE_SOURCE_DIR}/packaging/kardo.pc.in ${kardo_generated}/kardo.pc @ONLY)
install(FILES ${kardo_generated}/kardo.pc DESTINATION ${kardo_pcdir} COMPONENT dev)

# ----- The Debian packages -------------------------------------------------------------------
set(KARDO_PACKAGE_VERSION ${PROJECT_VERSION}-1)
if(KARDO_PACKAGE)
  foreach(package kardo kardo-dev)
    if(package STREQUAL "kardo")
      set(component game)
    else()
      set(component dev)
    endif()
    set(KARDO_PACKAGE_NAME ${package})
    set(dir ${kardo_generated}/debian/${package})
    configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${dir}/changelog @ONLY)
    add_custom_command(OUTPUT ${dir}/changelog.Debian.gz
      COMMAND gzip -9nc ${dir}/changelog > ${dir}/changelog.Debian.gz
      DEPENDS ${dir}/changelog)
    list(APPEND kardo_debian_files ${dir}/changelog.Debian.gz)
    install(FILES ${dir}/changelog.Debian.gz
      DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
  endforeach()
  install(FILES ${kardo_generated}/copyright
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kardo-dev COMPONENT dev)
  add_custom_target(kardo_debian_files ALL DEPENDS ${kardo_debian_files})
  # As dh_strip does: static libraries without debug information, and no section that
  # only says which compiler made the code.
  if(CMAKE_STRIP)
    install(CODE "
      file(GLOB kardo_files
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/libkardo_*.a\")
      foreach(file IN LISTS kardo_files)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug --enable-deterministic-archives
          --remove-section=.comment --remove-section=.note \"\${file}\")
      endforeach()" COMPONENT dev)
    install(CODE "
      file(GLOB kardo_files \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/*\")
      foreach(file IN LISTS kardo_files)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
          --remove-section=.note \"\${file}\")
      endforeach()" COMPONENT game)
  endif()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kardo)
set(CPACK_PACKAGE_VENDOR "The Kardo developers")
set(CPACK_PACKAGE_CONTACT "${KARDO_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KARDO_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A cross build names its Debian architecture (cmake/toolchains/); dpkg-shlibdeps then looks
# in that architecture's libraries, under the environment `make package ARCH=...` gives it.
if(CMAKE_CROSSCOMPILING AND KARDO_CROSS_DEB_ARCH)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${KARDO_CROSS_DEB_ARCH})
endif()
set(CPACK_DEBIAN_GAME_PACKAGE_NAME kardo)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
# The programs load SDL2 only when a window opens, so dpkg-shlibdeps does not see it among
# their libraries; the window needs it all the same.
if(TARGET kardo_host_sdl)
  set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "libsdl2-2.0-0 (>= 2.0.12)")
endif()
set(CPACK_COMPONENT_GAME_DESCRIPTION
"brick-breaking game on an emulated DOS PC with an SVGA adapter
Kardo is a single-player arcade game: steer the paddle with the mouse, keep
the ball in play and clear the bricks; some bricks drop capsules that make the
paddle narrower or wider. It runs on a small emulated PC with its own SVGA
graphics stack, in an SDL2 window.
.
The package holds four programs:
 * kardo, the game;
 * kardo-edit, a level editor that shows the field as the game draws it and
   test-plays it;
 * kardo-view, which shows BMP, GIF87a and PCX pictures in any emulated
   display mode;
 * kardo-modes, which lists an emulated adapter's display modes.
")
set(CPACK_DEBIAN_DEV_PACKAGE_NAME kardo-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
# The library's window host loads SDL2 when a window opens: programs built with it need the
# library at run time, and no header or library of SDL2's to build.
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libsdl2-2.0-0 (>= 2.0.12)")
set(CPACK_COMPONENT_DEV_DESCRIPTION
"graphics library of the Kardo game, for programs of one's own
The layers below the Kardo game as static C++ libraries: an emulated DOS PC
with a VESA SVGA adapter, a graphics core with pages, lines, boxes, circles,
sprites and text, the mouse and its cursor, BMP, GIF87a and PCX readers, and
the program entry that runs a program in an SDL2 window or headless.
.
Headers under include/kardo, a CMake package (find_package(Kardo)) and a
pkg-config file (kardo).")
include(CPack)
