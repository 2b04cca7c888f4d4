# The programmers' reference: an HTML reference of the public headers made by Doxygen, with
# README.md's "Writing your own program" as its first page and the examples linked.
#
#   make docs           builds it into <build>/reference/html/
#   make install        installs it under share/doc/kardo/html/ (the kardo-dev package:
#                       share/doc/kardo-dev/html/)
#
# It is built with everything when Doxygen is there. The test "reference" runs Doxygen
# again with warnings as errors, so that a public call without its comment fails it.
# Needs KARDO_PUBLIC_HEADERS (cmake/Install.cmake) and KARDO_EXAMPLES (examples/).

find_program(KARDO_DOXYGEN doxygen)
set(KARDO_REFERENCE_PYTHON ${KARDO_INSTALL_PYTHON})
set(KARDO_REFERENCE_GENERATED ${CMAKE_BINARY_DIR}/reference/pages)
if(NOT KARDO_DOXYGEN OR NOT KARDO_REFERENCE_PYTHON)
  message(STATUS "No doxygen: the reference is neither made nor installed")
  add_custom_target(docs COMMAND ${CMAKE_COMMAND} -E echo
    "The reference needs Doxygen: tools/install-deps.sh install" COMMAND false)
  return()
endif()

# The examples' first page and list, from the README and the examples' opening comments.
set(kardo_reference_sources)
foreach(example IN LISTS KARDO_EXAMPLES)
  list(APPEND kardo_reference_sources ${CMAKE_SOURCE_DIR}/examples/${example}/main.cpp)
endforeach()
set(kardo_reference_pages ${KARDO_REFERENCE_GENERATED}/front_page.md
    ${KARDO_REFERENCE_GENERATED}/examples.dox)
add_custom_command(OUTPUT ${kardo_reference_pages}
  COMMAND ${KARDO_REFERENCE_PYTHON} ${CMAKE_SOURCE_DIR}/docs/reference/front_page.py
          ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/examples ${KARDO_REFERENCE_GENERATED}
          ${KARDO_PUBLIC_HEADERS} -- ${KARDO_EXAMPLES}
  DEPENDS ${CMAKE_SOURCE_DIR}/docs/reference/front_page.py ${CMAKE_SOURCE_DIR}/README.md
          ${kardo_reference_sources}
  COMMENT "Writing the reference's first page")

set(kardo_reference_headers ${KARDO_PUBLIC_HEADERS})
list(TRANSFORM kardo_reference_headers PREPEND ${CMAKE_SOURCE_DIR}/)
set(kardo_reference_inputs ${kardo_reference_headers} ${kardo_reference_pages}
    ${CMAKE_SOURCE_DIR}/docs/reference/namespaces.dox)
string(REPLACE ";" " " KARDO_REFERENCE_INPUT "${kardo_reference_inputs}")

# Two configurations: the build's, which never fails on a warning (another Doxygen may
# warn where this one does not), and the test's, which fails on the first.
set(KARDO_REFERENCE_OUT ${CMAKE_BINARY_DIR}/reference)
set(KARDO_REFERENCE_WARN_AS_ERROR NO)
configure_file(${CMAKE_SOURCE_DIR}/docs/reference/Doxyfile.in ${KARDO_REFERENCE_OUT}/Doxyfile @ONLY)
set(KARDO_REFERENCE_OUT ${CMAKE_BINARY_DIR}/reference-check)
set(KARDO_REFERENCE_WARN_AS_ERROR FAIL_ON_WARNINGS)
configure_file(${CMAKE_SOURCE_DIR}/docs/reference/Doxyfile.in
  ${CMAKE_BINARY_DIR}/reference/Doxyfile.check @ONLY)
# The check once more over a header with a call left undocumented (tests/docs), which
# must fail on it.
set(KARDO_REFERENCE_OUT ${CMAKE_BINARY_DIR}/reference-undocumented)
set(KARDO_REFERENCE_INPUT ${CMAKE_SOURCE_DIR}/tests/docs/undocumented.h)
configure_file(${CMAKE_SOURCE_DIR}/docs/reference/Doxyfile.in
  ${CMAKE_BINARY_DIR}/reference/Doxyfile.undocumented @ONLY)
set(KARDO_REFERENCE_HTML ${CMAKE_BINARY_DIR}/reference/html)

add_custom_command(OUTPUT ${KARDO_REFERENCE_HTML}/index.html
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${KARDO_REFERENCE_HTML}
  COMMAND ${KARDO_DOXYGEN} ${CMAKE_BINARY_DIR}/reference/Doxyfile
  DEPENDS ${kardo_reference_inputs} ${CMAKE_SOURCE_DIR}/docs/reference/Doxyfile.in
          ${kardo_reference_sources}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/reference
  COMMENT "Making the reference of the public headers")
add_custom_target(docs ALL DEPENDS ${KARDO_REFERENCE_HTML}/index.html)

if(KARDO_PACKAGE)
  set(kardo_reference_dir ${CMAKE_INSTALL_DATADIR}/doc/kardo-dev/html)
else()
  set(kardo_reference_dir ${CMAKE_INSTALL_DATADIR}/doc/kardo/html)
endif()
install(DIRECTORY ${KARDO_REFERENCE_HTML}/ DESTINATION ${kardo_reference_dir} COMPONENT dev)
