# One way to declare every photoline deliverable.
#
#   photoline_library(<Name>
#     SOURCES src/a.cpp ...
#     EXPORTS "func(int, cv::Mat)" "PlainCName" ...   # exactly what the library exports
#     [DEPS target ...]          # private: static helpers and outside libraries
#     [PUBLIC_DEPS target ...]   # what the public header needs (other photoline libraries)
#     [DEFINITIONS NAME=VALUE ...]
#     [OUTPUT_NAME name]         # file name of the shared object (default: <Name>)
#     [HEADER_DIR dir]           # public headers (default: include)
#     [NO_OPENCV])               # the public header does not need OpenCV (link it through DEPS if used inside)
#
#   photoline_program(<Name> SOURCES ... [DEPS ...])
#   photoline_program_with_core(<name> CORE_SOURCES ... SOURCES ... [TEST <test> TEST_SOURCES ...])
#   photoline_test(<Name> SOURCES ... [DEPS ...])
#
# EXPORTS entries holding "(" are demangled C++ signatures, entries holding "*"
# are C++ globs (for example "CBlobResult::*"); anything else is a plain
# C name or an unmangled variable. The linker hides everything else, and a
# test compares the library's dynamic symbol table with the list.

set(PHOTOLINE_EXPORT_TARGETS "" CACHE INTERNAL "")
set(PHOTOLINE_PC_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/photoline-lib.pc.in)
set(PHOTOLINE_CHECK_EXPORTS ${CMAKE_CURRENT_LIST_DIR}/CheckExports.cmake)

# Private dependencies stay out of the install export set.
function(_photoline_link target scope)
  foreach(dep IN LISTS ARGN)
    target_link_libraries(${target} ${scope} $<BUILD_INTERFACE:${dep}>)
  endforeach()
endfunction()

function(photoline_library name)
  cmake_parse_arguments(PL "NO_OPENCV" "OUTPUT_NAME;HEADER_DIR" "SOURCES;EXPORTS;DEPS;PUBLIC_DEPS;DEFINITIONS" ${ARGN})
  if(NOT PL_HEADER_DIR)
    set(PL_HEADER_DIR include)
  endif()
  if(NOT PL_OUTPUT_NAME)
    set(PL_OUTPUT_NAME ${name})
  endif()
  if(NOT PL_EXPORTS)
    message(FATAL_ERROR "photoline_library(${name}): EXPORTS is required")
  endif()

  add_library(${name} SHARED ${PL_SOURCES})
  add_library(photoline::${name} ALIAS ${name})
  set_target_properties(${name} PROPERTIES
    OUTPUT_NAME ${PL_OUTPUT_NAME}
    PREFIX "lib"
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR})
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/${PL_HEADER_DIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_link_libraries(${name} PUBLIC photoline_export_header ${PL_PUBLIC_DEPS})
  if(PL_NO_OPENCV)
    set(PC_REQUIRES "")
  else()
    target_link_libraries(${name} PUBLIC ${OpenCV_LIBS})
    target_include_directories(${name} SYSTEM PUBLIC ${OpenCV_INCLUDE_DIRS})
    set(PC_REQUIRES "opencv4")
  endif()
  _photoline_link(${name} PRIVATE ${PL_DEPS})
  if(PL_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${PL_DEFINITIONS})
  endif()
  photoline_warnings(${name})

  # Linker version script: exactly the listed exports are global.
  set(cxx_entries "")
  set(c_entries "")
  foreach(entry IN LISTS PL_EXPORTS)
    if(entry MATCHES "\\(")
      string(APPEND cxx_entries "      \"${entry}\";\n")
    elseif(entry MATCHES "\\*")
      string(APPEND cxx_entries "      ${entry};\n")
    else()
      string(APPEND c_entries "    ${entry};\n")
    endif()
  endforeach()
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
  set(cxx_block "")
  if(cxx_entries)
    set(cxx_block "    extern \"C++\" {\n${cxx_entries}    };\n")
  endif()
  file(WRITE ${map} "{\n  global:\n${cxx_block}${c_entries}  local: *;\n};\n")
  target_link_options(${name} PRIVATE "LINKER:--version-script=${map}")
  # In the fuzz build the sanitizer and fuzzer runtimes live in the program, not the library.
  if(NOT PHOTOLINE_BUILD_FUZZ)
    target_link_options(${name} PRIVATE "LINKER:--no-undefined")
  endif()
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${map})

  set_property(GLOBAL APPEND PROPERTY PHOTOLINE_INSTALLED_LIBRARIES ${name})
  install(TARGETS ${name} EXPORT photolineTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${PL_HEADER_DIR}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

  # pkg-config file for clients outside CMake.
  set(PC_NAME ${name})
  set(PC_LIB ${PL_OUTPUT_NAME})
  set(PC_REQUIRES_LIBS "")
  foreach(dep IN LISTS PL_PUBLIC_DEPS)
    if(TARGET ${dep})
      get_target_property(dep_out ${dep} OUTPUT_NAME)
      string(APPEND PC_REQUIRES_LIBS " -l${dep_out}")
    endif()
  endforeach()
  configure_file(${PHOTOLINE_PC_TEMPLATE} ${CMAKE_CURRENT_BINARY_DIR}/${PL_OUTPUT_NAME}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${PL_OUTPUT_NAME}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

  if(PHOTOLINE_BUILD_TESTS)
    string(REPLACE ";" "|" exports_arg "${PL_EXPORTS}")
    add_test(NAME ${name}.exports
      COMMAND ${CMAKE_COMMAND} "-DLIB=$<TARGET_FILE:${name}>" "-DEXPORTS=${exports_arg}" -P ${PHOTOLINE_CHECK_EXPORTS})
  endif()
endfunction()

function(photoline_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-unused-parameter)
endfunction()

function(photoline_program name)
  cmake_parse_arguments(PL "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${PL_SOURCES})
  target_link_libraries(${name} PRIVATE ${PL_DEPS} ${OpenCV_LIBS})
  target_include_directories(${name} SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
  photoline_warnings(${name})
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()

# A console program whose logic is a static library <name>_core (its src/ on
# the include path) that its tests and the benchmark link too. The test gets
# the program's path as <NAME>_PROGRAM.
#   photoline_program_with_core(<name> CORE_SOURCES ... SOURCES ... [TEST <test> TEST_SOURCES ...])
function(photoline_program_with_core name)
  cmake_parse_arguments(PL "" "TEST" "CORE_SOURCES;SOURCES;TEST_SOURCES" ${ARGN})
  set(core ${name}_core)
  add_library(${core} STATIC ${PL_CORE_SOURCES})
  target_include_directories(${core} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${core} PUBLIC photoline_common ${OpenCV_LIBS})
  target_include_directories(${core} SYSTEM PUBLIC ${OpenCV_INCLUDE_DIRS})
  photoline_warnings(${core})

  photoline_program(${name} SOURCES ${PL_SOURCES} DEPS ${core})

  if(PL_TEST)
    photoline_test(${PL_TEST} SOURCES ${PL_TEST_SOURCES} DEPS ${core})
    if(TARGET ${PL_TEST})
      string(TOUPPER ${name} upper)
      target_compile_definitions(${PL_TEST} PRIVATE ${upper}_PROGRAM="$<TARGET_FILE:${name}>")
      add_dependencies(${PL_TEST} ${name})
    endif()
  endif()
endfunction()

# Tests see the folder's data and the shipped samples, and never a display.
function(photoline_test name)
  cmake_parse_arguments(PL "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT PHOTOLINE_BUILD_TESTS)
    return()
  endif()
  add_executable(${name} ${PL_SOURCES})
  target_link_libraries(${name} PRIVATE ${PL_DEPS} ${OpenCV_LIBS} GTest::gtest GTest::gtest_main photoline_testing)
  target_include_directories(${name} SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
  target_compile_definitions(${name} PRIVATE
    PHOTOLINE_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
    PHOTOLINE_SAMPLES="${PROJECT_SOURCE_DIR}/samples")
  photoline_warnings(${name})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "DISPLAY=;WAYLAND_DISPLAY=;PHOTOLINE_BUILD_DIR=${PROJECT_BINARY_DIR}")
endfunction()

function(photoline_install_package)
  include(CMakePackageConfigHelpers)
  get_property(PHOTOLINE_INSTALLED_LIBRARIES GLOBAL PROPERTY PHOTOLINE_INSTALLED_LIBRARIES)
  install(EXPORT photolineTargets NAMESPACE photoline:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/photoline)
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/photolineConfig.cmake.in
    ${PROJECT_BINARY_DIR}/photolineConfig.cmake
    INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/photoline)
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/photolineConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/photolineConfig.cmake ${PROJECT_BINARY_DIR}/photolineConfigVersion.cmake
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/photoline)
endfunction()

# Link every photoline library this tree builds and define PHOTOLINE_HAS_<lib>
# for each, so code for a library that is not built compiles out.
function(photoline_link_built_libraries target)
  foreach(lib IN LISTS PHOTOLINE_LIBRARIES)
    if(TARGET ${lib})
      target_link_libraries(${target} PRIVATE ${lib})
      target_compile_definitions(${target} PRIVATE PHOTOLINE_HAS_${lib}=1)
    endif()
  endforeach()
endfunction()

# A client project outside the tree: install into a scratch prefix, then build
# a program that includes every public header and links every library through
# find_package(photoline).
function(photoline_add_install_test)
  if(NOT PHOTOLINE_BUILD_TESTS OR PHOTOLINE_SANITIZE)
    return()
  endif()
  add_test(NAME install.find_package
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}/cmake/consumer
            -DWORK_DIR=${PROJECT_BINARY_DIR}/install-test -P ${PROJECT_SOURCE_DIR}/cmake/InstallTest.cmake)
endfunction()
