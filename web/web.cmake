# The browser build, configured with emcmake: the game as WebAssembly with its page.
# Included by the top-level CMakeLists.txt when the compiler is Emscripten.

# The program's loops stay loops: Asyncify unwinds them at each wait, and carries C++
# exceptions (the program's end is one) when they are built with -fexceptions. The core's
# 16-byte row moves become WebAssembly SIMD, its copies memory.copy.
add_compile_options(-fexceptions -msimd128 -mbulk-memory)
add_link_options(-fexceptions)

set(KARDO_WEB_DIR "${CMAKE_BINARY_DIR}/site" CACHE PATH "Where the page's folder is put together")

function(kardo_web_page)
  set(web ${CMAKE_SOURCE_DIR}/web)
  set(assets ${CMAKE_SOURCE_DIR}/assets)
  # The page's window host, in place of the SDL one (the program entry asks for a window
  # host; the installed libraries know nothing of it).
  target_link_libraries(kardo PRIVATE kardo_host_web)
  set_target_properties(kardo PROPERTIES SUFFIX ".js")
  set(preload)
  foreach(file ${KARDO_DATA_FILES})
    list(APPEND preload "SHELL:--preload-file ${assets}/${file}@/${file}")
    set_property(TARGET kardo APPEND PROPERTY LINK_DEPENDS ${assets}/${file})
  endforeach()
  target_link_options(kardo PRIVATE
    # The drawing core and the mouse interface never wait: leaving them as they are keeps
    # the frame's drawing at full speed.
    -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sASYNCIFY_REMOVE=@${web}/asyncify-remove.txt
    -sMODULARIZE -sEXPORT_NAME=createKardo -sINVOKE_RUN=0 -sENVIRONMENT=web
    -sALLOW_MEMORY_GROWTH -sEXIT_RUNTIME=0
    "-sEXPORTED_FUNCTIONS=_main,_malloc,_free"
    "-sEXPORTED_RUNTIME_METHODS=FS,ccall,stringToUTF8,lengthBytesUTF8,UTF8ToString"
    ${preload})
  set_property(TARGET kardo APPEND PROPERTY LINK_DEPENDS ${web}/asyncify-remove.txt)
  # The folder: the program, its data and the page, copied whenever one of them changes.
  set(built $<TARGET_FILE_DIR:kardo>)
  add_custom_target(kardo_web ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KARDO_WEB_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${built}/kardo.js ${built}/kardo.wasm
            ${built}/kardo.data ${web}/index.html ${web}/kardo-page.js ${KARDO_WEB_DIR}
    DEPENDS kardo ${web}/index.html ${web}/kardo-page.js
    VERBATIM)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kardo_web_page)
