# make install and make uninstall: installs the build folder under PREFIX (inside $DESTDIR)
# and keeps a list of what it put there, which the uninstall then takes away again.
#
#   cmake -DACTION=install -DBUILD=FOLDER -DPREFIX=PREFIX -P cmake/InstallTree.cmake
#   cmake -DACTION=uninstall -DPREFIX=PREFIX -P cmake/InstallTree.cmake
#
# The list, share/kardo/installed-files.txt under the prefix, holds one line per file
# ("file /usr/local/bin/kardo") and one per folder that an install made ("dir
# /usr/local/share/kardo"), as paths without DESTDIR. The uninstall removes the files, then
# those folders that are empty by then, deepest first; folders that were there before the
# first install stay.
cmake_minimum_required(VERSION 3.20)

if(NOT PREFIX)
  message(FATAL_ERROR "PREFIX is not set")
endif()
get_filename_component(prefix "${PREFIX}" ABSOLUTE)
set(root "$ENV{DESTDIR}")
string(REGEX REPLACE "/+$" "" root "${root}")
set(record_path "${prefix}/share/kardo/installed-files.txt")
set(record "${root}${record_path}")

# The lines of an existing list: sets <var>_files and <var>_dirs.
function(read_record var)
  set(files)
  set(dirs)
  if(EXISTS "${record}")
    file(STRINGS "${record}" lines)
    foreach(line IN LISTS lines)
      if(line MATCHES "^file (/.*)$")
        list(APPEND files "${CMAKE_MATCH_1}")
      elseif(line MATCHES "^dir (/.*)$")
        list(APPEND dirs "${CMAKE_MATCH_1}")
      endif()
    endforeach()
  endif()
  set(${var}_files "${files}" PARENT_SCOPE)
  set(${var}_dirs "${dirs}" PARENT_SCOPE)
endfunction()

function(run_install destdir quiet)
  set(ENV{DESTDIR} "${destdir}")
  execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${prefix}"
    RESULT_VARIABLE result ${quiet})
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install ${BUILD} failed")
  endif()
endfunction()

if(ACTION STREQUAL "install")
  get_filename_component(BUILD "${BUILD}" ABSOLUTE)
  # First into a stage of its own: the files that the install puts there, and so the
  # folders it will make, before anything changes.
  set(stage "${BUILD}/install-list-stage")
  file(REMOVE_RECURSE "${stage}")
  file(MAKE_DIRECTORY "${stage}")
  run_install("${stage}" OUTPUT_QUIET)
  file(GLOB_RECURSE staged LIST_DIRECTORIES false RELATIVE "${stage}" "${stage}/*")
  file(REMOVE_RECURSE "${stage}")
  string(REGEX REPLACE "^/" "" record_relative "${record_path}")
  list(APPEND staged "${record_relative}")

  read_record(before)
  set(files)
  set(made ${before_dirs})
  foreach(file IN LISTS staged)
    set(file "/${file}")
    list(APPEND files "${file}")
    get_filename_component(dir "${file}" DIRECTORY)
    while(NOT dir STREQUAL "/" AND NOT dir STREQUAL "")
      if(NOT IS_DIRECTORY "${root}${dir}")
        list(APPEND made "${dir}")
      endif()
      get_filename_component(dir "${dir}" DIRECTORY)
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES files)
  list(REMOVE_DUPLICATES made)
  # Files an older install put there and this one does not are still this program's.
  list(APPEND files ${before_files})
  list(REMOVE_DUPLICATES files)

  run_install("${root}" "")
  set(text "")
  foreach(dir IN LISTS made)
    string(APPEND text "dir ${dir}\n")
  endforeach()
  foreach(file IN LISTS files)
    string(APPEND text "file ${file}\n")
  endforeach()
  file(WRITE "${record}" "${text}")
  # CMake and pkg-config look in /usr and /usr/local by themselves; under any other prefix
  # a program of one's own has to be told where the library is.
  if(NOT prefix STREQUAL "/usr" AND NOT prefix STREQUAL "/usr/local")
    set(pc_dir "")
    foreach(file IN LISTS files)
      if(file MATCHES "/pkgconfig/kardo\\.pc$")
        get_filename_component(pc_dir "${file}" DIRECTORY)
      endif()
    endforeach()
    message(STATUS "Kardo is installed under ${prefix}, where CMake and pkg-config do not look "
      "by themselves; for a program of your own use:\n"
      "  cmake -DCMAKE_PREFIX_PATH=${prefix} ...\n"
      "  PKG_CONFIG_PATH=${pc_dir} pkg-config --cflags --libs kardo")
  endif()
elseif(ACTION STREQUAL "uninstall")
  if(NOT EXISTS "${record}")
    message(FATAL_ERROR "Kardo is not installed in ${root}${prefix} (there is no "
      "${record}); give make uninstall the PREFIX and DESTDIR that make install had")
  endif()
  read_record(installed)
  set(removed 0)
  foreach(file IN LISTS installed_files)
    if(EXISTS "${root}${file}" OR IS_SYMLINK "${root}${file}")
      file(REMOVE "${root}${file}")
      math(EXPR removed "${removed} + 1")
    endif()
  endforeach()
  file(REMOVE "${record}")
  # Deepest first, so that a folder emptied by removing the one inside it goes too.
  set(keyed)
  foreach(dir IN LISTS installed_dirs)
    string(REGEX REPLACE "[^/]" "" slashes "${dir}")
    string(LENGTH "${slashes}" depth)
    math(EXPR key "1000 - ${depth}")
    list(APPEND keyed "${key} ${dir}")
  endforeach()
  list(SORT keyed COMPARE NATURAL)
  foreach(entry IN LISTS keyed)
    string(REGEX REPLACE "^[0-9]+ " "" dir "${entry}")
    if(IS_DIRECTORY "${root}${dir}")
      file(GLOB left "${root}${dir}/*" "${root}${dir}/.*")
      if(NOT left)
        file(REMOVE_RECURSE "${root}${dir}")
      endif()
    endif()
  endforeach()
  message(STATUS "Removed ${removed} files of Kardo from ${root}${prefix}")
else()
  message(FATAL_ERROR "ACTION must be install or uninstall")
endif()
