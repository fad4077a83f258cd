# Install the tree into a scratch prefix and build a client against it.
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix
  RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/build
  -DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "client configure failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/build RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "client build failed")
endif()
execute_process(COMMAND ${WORK_DIR}/build/client RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "client run failed")
endif()
# pkg-config sees every library too.
set(ENV{PKG_CONFIG_PATH} ${WORK_DIR}/prefix/lib/pkgconfig)
file(GLOB pcs ${WORK_DIR}/prefix/lib/pkgconfig/*.pc)
foreach(pc IN LISTS pcs)
  get_filename_component(mod ${pc} NAME_WE)
  execute_process(COMMAND pkg-config --libs ${mod}
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err
    )
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "pkg-config cannot use ${mod}: ${err}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
