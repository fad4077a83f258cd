# The documented options still configure and build: the whole tree without
# tests configures, and one folder's library with the folders it needs builds
# on its own (no tests, no benchmarks, no compiler cache).
# Usage: cmake -DSOURCE_DIR=... -DWORK_DIR=... -P OptionBuildsTest.cmake
file(REMOVE_RECURSE ${WORK_DIR})
cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
function(step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed:\n${out}${err}")
  endif()
endfunction()

step("configure with PHOTOLINE_BUILD_TESTS=OFF"
  ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/no-tests -DPHOTOLINE_BUILD_TESTS=OFF -DPHOTOLINE_BUILD_BENCH=OFF)
step("configure with PHOTOLINE_ONLY=human_model"
  ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/only -DPHOTOLINE_ONLY=human_model
  -DPHOTOLINE_BUILD_TESTS=OFF -DPHOTOLINE_BUILD_BENCH=OFF)
# The folder's library and what it links (the command line is left out to keep this short).
step("build PersonaFinder with PHOTOLINE_ONLY=human_model"
  ${CMAKE_COMMAND} --build ${WORK_DIR}/only -j ${jobs} --target PersonaFinder)
foreach(built IN ITEMS human_model/libPersonaFinder.so skin_blobs/libDermaPatch.so)
  if(NOT EXISTS ${WORK_DIR}/only/${built})
    message(FATAL_ERROR "PHOTOLINE_ONLY=human_model did not build ${built}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
