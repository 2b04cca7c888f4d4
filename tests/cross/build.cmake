# The headless build of the programs for another architecture that the cross tests run:
#   cmake -DSOURCE=DIR -DBUILD=DIR -DARCH=s390x -P build.cmake
# No window host (no SDL2 of that architecture is needed), no tests, no benchmarks.
foreach(step
    "${CMAKE_COMMAND};-S;${SOURCE};-B;${BUILD};-DCMAKE_TOOLCHAIN_FILE=${SOURCE}/cmake/toolchains/${ARCH}.cmake;-DCMAKE_BUILD_TYPE=Release;-DKARDO_TESTS=OFF;-DKARDO_BENCH=OFF;-DKARDO_WINDOW=OFF;-DKARDO_CROSS_DRAWING=ON;-DKARDO_WERROR=ON"
    "${CMAKE_COMMAND};--build;${BUILD};-j;4")
  execute_process(COMMAND ${step} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${step}")
  endif()
endforeach()
