# Pages: a program as WebAssembly with its page, built when the compiler is Emscripten
# (emcmake; web/build.sh). Included by the top-level CMakeLists.txt in every build, so that
# kardo_add_page can be called anywhere; without Emscripten it does nothing.
#
#   kardo_add_page(target [PATH folder] [TITLE text] [SUMMARY text] [HELP text]
#                  [TOUCH_HELP text] [FILES name...] [FROM folder] [ARGS argument...]
#                  [LEVELS] [EDITS] [TERMINAL] [STEERS])
#
# gives the program `target` a page in the folder PATH of the pages (its name unless given;
# "." for the top), titled TITLE. FILES are put beside the program, in the top folder of its
# files, read from FROM (the target's source folder unless given); ARGS are its arguments
# there (file names as the program sees them: "/name"). HELP is the line the page shows
# (TOUCH_HELP on a touch screen); LEVELS offers the game's level loading (and plays a level
# carried in the address); EDITS opens a level file as the editor's operand, downloads it
# when the program saves it and gives links to the game's page (at the top) playing it;
# TERMINAL shows the lines the program writes in place of a screen; STEERS offers the
# steering speed of a program that steers with the arrow keys and pads (its choice kept in
# the browser's storage). Every page uses the one
# copy of the page's code (kardo-page.js) at the top of the pages, and the top's programs/
# page links them all.

set(KARDO_WEB_DIR "${CMAKE_BINARY_DIR}/site" CACHE PATH "Where the pages' folder is put together")

if(EMSCRIPTEN)
  # The program's loops stay loops: Asyncify unwinds them at each wait, and carries C++
  # exceptions (the program's end is one) when they are built with -fexceptions. The core's
  # 16-byte row moves become WebAssembly SIMD, its copies memory.copy.
  add_compile_options(-fexceptions -msimd128 -mbulk-memory)
  add_link_options(-fexceptions)
  # Pages are fetched before they play: the code is built for size (-Os, the link's own
  # optimizer at -Oz), except what a frame of the game runs through: the drawing core, the
  # emulated PC and the game stay at full speed (kardo_web_fast_core, at the end of the
  # configuration).
  add_compile_options(-Os)
  add_link_options(-Oz)
  # Binaryen's optimizer once more over the finished program: it shrinks what the link
  # left, Asyncify's code above all. The features are those the flags above enable.
  find_program(KARDO_WASM_OPT wasm-opt)
  set(KARDO_WASM_FEATURES --enable-simd --enable-bulk-memory --enable-sign-ext
      --enable-mutable-globals --enable-nontrapping-float-to-int)

  # What every page needs: the page's code, and the index of all pages.
  add_custom_target(kardo_web ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KARDO_WEB_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/web/kardo-page.js
            ${KARDO_WEB_DIR}
    DEPENDS ${CMAKE_SOURCE_DIR}/web/kardo-page.js
    VERBATIM)
endif()

# A text as a JavaScript string.
function(kardo_page_string out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  string(REPLACE "<" "\\u003c" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

function(kardo_add_page target)
  if(NOT EMSCRIPTEN)
    return()
  endif()
  cmake_parse_arguments(P "LEVELS;EDITS;TERMINAL;STEERS" "PATH;TITLE;SUMMARY;HELP;TOUCH_HELP;FROM"
                        "FILES;ARGS" ${ARGN})
  if(NOT P_PATH)
    set(P_PATH ${target})
  endif()
  if(NOT P_TITLE)
    set(P_TITLE ${target})
  endif()
  if(NOT P_FROM)
    set(P_FROM ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  if(NOT DEFINED P_TOUCH_HELP)
    set(P_TOUCH_HELP "${P_HELP}")
  endif()
  set(web ${CMAKE_SOURCE_DIR}/web)
  set(out ${KARDO_WEB_DIR}/${P_PATH})
  # The way back from the page's folder to the top, where the page's code lies.
  file(RELATIVE_PATH root ${out} ${KARDO_WEB_DIR})
  string(REGEX REPLACE "/$" "" root "${root}")
  if(root)
    set(root "${root}/")
  endif()

  # The page's window host, in place of the SDL one (the program entry asks for a window
  # host; the installed libraries know nothing of it).
  target_link_libraries(${target} PRIVATE kardo_host_web)
  set_target_properties(${target} PROPERTIES SUFFIX ".js")
  set(preload)
  foreach(file ${P_FILES})
    get_filename_component(name ${file} NAME)
    list(APPEND preload "SHELL:--preload-file ${P_FROM}/${file}@/${name}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${P_FROM}/${file})
  endforeach()
  target_link_options(${target} PRIVATE
    # The drawing core and the mouse interface never wait: leaving them as they are keeps
    # the frame's drawing at full speed.
    -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sASYNCIFY_REMOVE=@${web}/asyncify-remove.txt
    -sMODULARIZE -sEXPORT_NAME=createKardo -sINVOKE_RUN=0 -sENVIRONMENT=web
    -sALLOW_MEMORY_GROWTH -sEXIT_RUNTIME=0
    # Unused parts of the runtime left out: no program uses setjmp, and a program's few
    # allocations need no more than the small allocator.
    -sSUPPORT_LONGJMP=0 -sMALLOC=emmalloc
    "-sEXPORTED_FUNCTIONS=_main,_malloc,_free"
    "-sEXPORTED_RUNTIME_METHODS=FS,ccall,stringToUTF8,lengthBytesUTF8,UTF8ToString"
    ${preload})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${web}/asyncify-remove.txt)
  if(KARDO_WASM_OPT)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${KARDO_WASM_OPT} -Oz ${KARDO_WASM_FEATURES}
              $<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_BASE_NAME:${target}>.wasm
              -o $<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_BASE_NAME:${target}>.wasm
      VERBATIM)
  endif()

  # The page: its description for the page's code, in the page itself.
  set(description)
  foreach(field name title help touchHelp)
    set(value)
    if(field STREQUAL "name")
      get_target_property(value ${target} OUTPUT_NAME)
      if(NOT value)
        set(value ${target})
      endif()
    elseif(field STREQUAL "title")
      set(value "${P_TITLE}")
    elseif(field STREQUAL "help")
      set(value "${P_HELP}")
    else()
      set(value "${P_TOUCH_HELP}")
    endif()
    kardo_page_string(text "${value}")
    string(APPEND description "    ${field}: ${text},\n")
  endforeach()
  set(args)
  foreach(arg ${P_ARGS})
    kardo_page_string(text "${arg}")
    list(APPEND args "${text}")
  endforeach()
  list(JOIN args ", " args)
  string(APPEND description "    args: [${args}],\n")
  kardo_page_string(text "${root}")
  string(APPEND description "    game: ${text},\n")
  foreach(flag LEVELS EDITS TERMINAL STEERS)
    string(TOLOWER ${flag} field)
    if(P_${flag})
      string(APPEND description "    ${field}: true,\n")
    else()
      string(APPEND description "    ${field}: false,\n")
    endif()
  endforeach()
  get_target_property(program ${target} OUTPUT_NAME)
  if(NOT program)
    set(program ${target})
  endif()
  set(PAGE_TITLE "${P_TITLE}")
  set(PAGE_ROOT "${root}")
  set(PAGE_PROGRAM "${program}")
  set(PAGE_DESCRIPTION "${description}")
  set(page ${CMAKE_CURRENT_BINARY_DIR}/${target}-page/index.html)
  configure_file(${web}/index.html ${page} @ONLY)

  # The folder: the program, its data and the page, copied whenever one of them changes.
  set(built $<TARGET_FILE_DIR:${target}>)
  set(files ${built}/${program}.js ${built}/${program}.wasm)
  if(P_FILES)
    list(APPEND files ${built}/${program}.data)
  endif()
  add_custom_target(${target}_page
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${files} ${page} ${out}
    DEPENDS ${target} ${page}
    VERBATIM)
  add_dependencies(kardo_web ${target}_page)
  set(summary "${P_SUMMARY}")
  if(NOT summary)
    set(summary "${P_HELP}")
  endif()
  set_property(GLOBAL APPEND PROPERTY KARDO_PAGES "${P_PATH}")
  set_property(GLOBAL PROPERTY KARDO_PAGE_TITLE_${P_PATH} "${P_TITLE}")
  set_property(GLOBAL PROPERTY KARDO_PAGE_SUMMARY_${P_PATH} "${summary}")
endfunction()

# The index of all pages, at programs/ in the top folder, once every page is known.
function(kardo_web_index)
  get_property(pages GLOBAL PROPERTY KARDO_PAGES)
  set(PAGE_LINKS)
  foreach(path ${pages})
    get_property(title GLOBAL PROPERTY KARDO_PAGE_TITLE_${path})
    get_property(summary GLOBAL PROPERTY KARDO_PAGE_SUMMARY_${path})
    foreach(var title summary)
      string(REPLACE "&" "&amp;" ${var} "${${var}}")
      string(REPLACE "<" "&lt;" ${var} "${${var}}")
    endforeach()
    if(path STREQUAL ".")
      set(link "../")
    else()
      set(link "../${path}/")
    endif()
    string(APPEND PAGE_LINKS
      "  <li><a href=\"${link}\">${title}</a>: ${summary}</li>\n")
  endforeach()
  set(index ${CMAKE_BINARY_DIR}/web-index/index.html)
  configure_file(${CMAKE_SOURCE_DIR}/web/programs.html ${index} @ONLY)
  add_custom_target(kardo_web_index
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KARDO_WEB_DIR}/programs
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${index} ${KARDO_WEB_DIR}/programs
    DEPENDS ${index}
    VERBATIM)
  add_dependencies(kardo_web kardo_web_index)
endfunction()
# The frame's code at full speed in a page built for size.
function(kardo_web_fast_core)
  foreach(target kardo_core kardo_platform kardo_game kardo_svga kardo_mouse kardo_host kardo_host_web kardo_program kardo_app)
    if(TARGET ${target})
      target_compile_options(${target} PRIVATE -O3)
    endif()
  endforeach()
endfunction()
if(EMSCRIPTEN)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kardo_web_index)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kardo_web_fast_core)
endif()
