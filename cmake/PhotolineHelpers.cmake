# How every folder declares what it builds: one call per deliverable.
#
#   photoline_library(<Name>
#     SOURCES src/Export.cpp ...     # the files of the exports: built into the shared library only
#     [SOURCES_WITH Lib:src/a.cpp ...]  # sources built in only when this tree builds library Lib
#     [ASSETS dir]                   # files the library ships (a page, its style): embedded at build
#                                    # time (embeddedAsset("name") in photoline::<folder>, declared
#                                    # by the folder) and installed in <datadir>/photoline/<folder>
#     [STAGES src/stage.cpp ...]     # the rest: one hidden static part <Name>_stages, linked into
#                                    # the shared library and into the tests (compiled once)
#     [TESTS tests/a_tests.cpp ...]  # the folder's tests: executable <Name>_tests
#     EXPORTS "func(int, cv::Mat)" "PlainCName" ...   # exactly what the library exports
#     [OPENCV core imgproc ...]      # the OpenCV modules the library calls
#     [NO_OPENCV]                    # the public header needs no OpenCV (core is public otherwise)
#     [DEPS target ...]              # what the code needs: parts, other photoline libraries, outside libraries
#     [TEST_DEPS target ...]         # what only the tests need
#     [DEFINITIONS NAME=VALUE ...]   # for the library, its stages and its tests
#     [OUTPUT_NAME name]             # file name lib<name>.so (default: <Name>)
#     [LINK_BUILT_LIBRARIES]         # every other front-end library built before it (PHOTOLINE_HAS_<lib>)
#     [REGISTERS]                    # it registers entries (check keys) while it loads: front ends
#                                    # keep it linked even when they call none of its functions
#     [TEST_TIMEOUT seconds])        # a time limit for each test case
#
#   photoline_program(<name>
#     SOURCES src/main.cpp
#     [STAGES ...] [TESTS ...] [OPENCV ...] [DEPS ...] [TEST_DEPS ...]
#     [PROGRAMS other ...]           # programs it runs: <OTHER>_PROGRAM is their path
#     [LINK_BUILT_LIBRARIES]         # every front-end library this tree builds (PHOTOLINE_HAS_<lib>)
#     [DESTINATION dir]              # install folder (default: bin); NO_INSTALL for none
#     [NO_INSTALL])
#   The tests of a program get its path as <NAME>_PROGRAM.
#
#   photoline_part(<name> SOURCES ... [OPENCV ...] [DEPS ...] [TESTS ...] [INCLUDE_DIR dir] [TEST_SUPPORT])
#   A static helper part (hidden symbols) linked into the deliverables that
#   need it; TEST_SUPPORT parts are built only with the tests.
#
# Source entries holding "*" are globs. EXPORTS entries holding "(" are
# demangled C++ signatures, entries holding "*" are C++ globs (for example
# "CBlobResult::*"); anything else is a plain C name or an unmangled variable.
# The linker hides everything else, and a test compares the library's dynamic
# symbol table with the list.
#
# Installed, a library finds the photoline libraries it links beside itself
# ($ORIGIN) and a program finds them in the install's library folder
# ($ORIGIN/../lib), so a prefix can be moved or copied.

set(PHOTOLINE_PC_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/photoline-lib.pc.in)
set(PHOTOLINE_CHECK_EXPORTS ${CMAKE_CURRENT_LIST_DIR}/CheckExports.cmake)
set(PHOTOLINE_INCLUDE_ROOT ${CMAKE_INSTALL_INCLUDEDIR}/photoline)

function(photoline_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-unused-parameter)
endfunction()

# Source lists relative to the folder, with globs expanded.
function(_photoline_sources out)
  set(files "")
  foreach(entry IN LISTS ARGN)
    if(entry MATCHES "\\*")
      file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${entry})
      list(SORT found)
      list(APPEND files ${found})
    else()
      list(APPEND files ${CMAKE_CURRENT_SOURCE_DIR}/${entry})
    endif()
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# The asset files of a folder as one generated source (remade when a file
# changes), and their installed copies.
set(PHOTOLINE_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedFiles.cmake)
function(_photoline_assets out dir)
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
  list(SORT files)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/embedded_${folder}_assets.cpp)
  string(REPLACE ";" "|" files_arg "${files}")
  add_custom_command(OUTPUT ${source}
    COMMAND ${CMAKE_COMMAND} -DOUT=${source} -DNAMESPACE=photoline::${folder} "-DFILES=${files_arg}"
            -P ${PHOTOLINE_EMBED_SCRIPT}
    DEPENDS ${files} ${PHOTOLINE_EMBED_SCRIPT}
    COMMENT "${folder}: embedding ${dir}/"
    VERBATIM)
  install(FILES ${files} DESTINATION ${CMAKE_INSTALL_DATADIR}/photoline/${folder})
  set(${out} ${source} PARENT_SCOPE)
endfunction()

# The files of "Lib:file" entries whose library this tree builds.
function(_photoline_sources_with out)
  set(files "")
  foreach(entry IN LISTS ARGN)
    if(NOT entry MATCHES "^([^:]+):(.+)$")
      message(FATAL_ERROR "SOURCES_WITH entries are Library:file, not '${entry}'")
    endif()
    if(TARGET ${CMAKE_MATCH_1})
      list(APPEND files ${CMAKE_MATCH_2})
    endif()
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

function(_photoline_opencv out)
  set(targets "")
  foreach(module IN LISTS ARGN)
    list(APPEND targets opencv_${module})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(_photoline_hidden target)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# The path from an install folder to the install's library folder, for RUNPATH.
function(_photoline_origin_rpath out destination)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    set(${out} "${CMAKE_INSTALL_LIBDIR}" PARENT_SCOPE)
    return()
  endif()
  file(RELATIVE_PATH rel /prefix/${destination} /prefix/${CMAKE_INSTALL_LIBDIR})
  if(rel STREQUAL "")
    set(${out} "$ORIGIN" PARENT_SCOPE)
  else()
    set(${out} "$ORIGIN/${rel}" PARENT_SCOPE)
  endif()
endfunction()

# The hidden static part of a deliverable: its stages, compiled once.
function(_photoline_stages name)
  cmake_parse_arguments(PL "" "" "SOURCES;DEPS;OPENCV;DEFINITIONS;INCLUDES" ${ARGN})
  _photoline_opencv(opencv ${PL_OPENCV})
  if(NOT PL_SOURCES)
    # A program that is all main: the part only carries what it links.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PL_INCLUDES})
    target_link_libraries(${name} INTERFACE ${PL_DEPS} ${opencv})
    target_compile_definitions(${name} INTERFACE ${PL_DEFINITIONS})
    return()
  endif()
  add_library(${name} STATIC ${PL_SOURCES})
  target_include_directories(${name} PUBLIC ${PL_INCLUDES})
  target_link_libraries(${name} PUBLIC ${PL_DEPS} ${opencv})
  target_compile_definitions(${name} PUBLIC ${PL_DEFINITIONS})
  _photoline_hidden(${name})
  photoline_warnings(${name})
endfunction()

function(photoline_part name)
  cmake_parse_arguments(PL "TEST_SUPPORT" "INCLUDE_DIR" "SOURCES;OPENCV;DEPS;TESTS" ${ARGN})
  if(PL_TEST_SUPPORT AND NOT PHOTOLINE_BUILD_TESTS)
    return()
  endif()
  if(NOT PL_INCLUDE_DIR)
    set(PL_INCLUDE_DIR include)
  endif()
  _photoline_sources(sources ${PL_SOURCES})
  set(definitions "")
  if(PL_TEST_SUPPORT)
    set(definitions PHOTOLINE_SAMPLES="${PROJECT_SOURCE_DIR}/samples")
  endif()
  _photoline_stages(${name} SOURCES ${sources} DEPS ${PL_DEPS} OPENCV ${PL_OPENCV}
    DEFINITIONS ${definitions} INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/${PL_INCLUDE_DIR})
  if(PL_TESTS)
    _photoline_sources(tests ${PL_TESTS})
    photoline_test(${name}_tests SOURCES ${tests} DEPS ${name})
  endif()
endfunction()

function(photoline_library name)
  cmake_parse_arguments(PL "NO_OPENCV;LINK_BUILT_LIBRARIES;REGISTERS" "OUTPUT_NAME;TEST_TIMEOUT;ASSETS"
    "SOURCES;SOURCES_WITH;STAGES;TESTS;EXPORTS;OPENCV;DEPS;TEST_DEPS;DEFINITIONS" ${ARGN})
  _photoline_sources_with(with ${PL_SOURCES_WITH})
  list(APPEND PL_SOURCES ${with})
  if(PL_LINK_BUILT_LIBRARIES)
    foreach(lib IN LISTS PHOTOLINE_LIBRARIES)
      if(TARGET ${lib} AND NOT lib STREQUAL name)
        list(APPEND PL_DEPS ${lib})
        list(APPEND PL_DEFINITIONS PHOTOLINE_HAS_${lib}=1)
      endif()
    endforeach()
  endif()
  if(NOT PL_OUTPUT_NAME)
    set(PL_OUTPUT_NAME ${name})
  endif()
  if(NOT PL_EXPORTS)
    message(FATAL_ERROR "photoline_library(${name}): EXPORTS is required")
  endif()
  set(header_dir ${CMAKE_CURRENT_SOURCE_DIR}/include)
  _photoline_sources(sources ${PL_SOURCES})
  _photoline_sources(stages ${PL_STAGES})
  if(sources)
    list(REMOVE_ITEM stages ${sources})
  endif()
  _photoline_opencv(opencv ${PL_OPENCV})
  if(PL_ASSETS)
    _photoline_assets(embedded ${PL_ASSETS})
    list(APPEND stages ${embedded})
  endif()

  # Everything but the exports is one hidden static part that the tests link too.
  set(code_deps ${PL_DEPS})
  if(stages)
    _photoline_stages(${name}_stages SOURCES ${stages} DEPS ${PL_DEPS} OPENCV ${PL_OPENCV}
      DEFINITIONS ${PL_DEFINITIONS}
      INCLUDES ${header_dir} ${CMAKE_CURRENT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/common/include)
    set(code_deps ${name}_stages)
  endif()

  add_library(${name} SHARED ${sources})
  add_library(photoline::${name} ALIAS ${name})
  _photoline_hidden(${name})
  set_target_properties(${name} PROPERTIES
    OUTPUT_NAME ${PL_OUTPUT_NAME}
    PREFIX "lib"
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    INSTALL_RPATH "$ORIGIN"
    PHOTOLINE_LIBRARY ON
    PHOTOLINE_REGISTERS ${PL_REGISTERS})
  target_include_directories(${name}
    PUBLIC $<BUILD_INTERFACE:${header_dir}> $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/common/include>
           $<INSTALL_INTERFACE:${PHOTOLINE_INCLUDE_ROOT}>
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${code_deps} ${opencv})
  if(NOT PL_NO_OPENCV)
    target_link_libraries(${name} PUBLIC opencv_core)
  endif()
  target_compile_definitions(${name} PRIVATE ${PL_DEFINITIONS})
  photoline_warnings(${name})

  # Linker version script: exactly the listed exports are global. Only the
  # libraries the code really calls are recorded as needed.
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
  target_link_options(${name} PRIVATE "LINKER:--version-script=${map}" "LINKER:--as-needed")
  # Every library names the C library it runs on, also one whose calls all go
  # through libstdc++ (Debian's packages ask for it). The linker keeps the as-needed
  # state of a library's last mention, and g++ names -lc last: name the file.
  if(NOT DEFINED CACHE{PHOTOLINE_LIBC})
    find_file(PHOTOLINE_LIBC libc.so.6 PATHS /lib/${CMAKE_LIBRARY_ARCHITECTURE} /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}
              NO_DEFAULT_PATH)
  endif()
  if(PHOTOLINE_LIBC)
    target_link_libraries(${name} PRIVATE "-Wl,--no-as-needed" ${PHOTOLINE_LIBC} "-Wl,--as-needed")
  endif()
  # In the fuzz build the sanitizer and fuzzer runtimes live in the program, not the library.
  if(NOT PHOTOLINE_BUILD_FUZZ)
    target_link_options(${name} PRIVATE "LINKER:--no-undefined")
  endif()
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${map})

  set_property(GLOBAL APPEND PROPERTY PHOTOLINE_INSTALLED_LIBRARIES ${name})
  # The Debian packages: the library in the runtime package, its link and
  # header in the -dev one (cmake/PhotolinePackage.cmake names the components).
  install(TARGETS ${name} EXPORT photolineTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT libs NAMELINK_COMPONENT dev
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT libs)
  install(DIRECTORY ${header_dir}/ DESTINATION ${PHOTOLINE_INCLUDE_ROOT} COMPONENT dev)

  # What the package's config file looks up (the OpenCV modules the library
  # calls) and what the .pc file names (OpenCV when the public header needs
  # it, the photoline libraries linked).
  set(pc_requires "")
  if(NOT PL_NO_OPENCV)
    set(pc_requires opencv4)
  endif()
  set(pc_private "")
  foreach(dep IN LISTS PL_DEPS)
    if(TARGET ${dep})
      get_target_property(is_ours ${dep} PHOTOLINE_LIBRARY)
      if(is_ours)
        list(APPEND pc_private ${dep})
      endif()
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY PHOTOLINE_OPENCV_${name} ${PL_OPENCV})
  set_property(GLOBAL PROPERTY PHOTOLINE_NEEDS_${name} ${pc_private})
  _photoline_pc_file(${name} "${PL_OUTPUT_NAME}" "${pc_requires}" "${pc_private}")

  if(PHOTOLINE_BUILD_TESTS)
    string(REPLACE ";" "|" exports_arg "${PL_EXPORTS}")
    add_test(NAME ${name}.exports
      COMMAND ${CMAKE_COMMAND} "-DLIB=$<TARGET_FILE:${name}>" "-DEXPORTS=${exports_arg}" -P ${PHOTOLINE_CHECK_EXPORTS})
  endif()
  if(PL_TESTS)
    _photoline_sources(tests ${PL_TESTS})
    photoline_test(${name}_tests SOURCES ${tests} DEPS ${name} ${code_deps} ${PL_DEPS} ${PL_TEST_DEPS}
      DEFINITIONS ${PL_DEFINITIONS} TIMEOUT ${PL_TEST_TIMEOUT})
  endif()
endfunction()

# pkg-config file: relative to its own folder, so the prefix can move.
function(_photoline_pc_file name file_name requires requires_private)
  file(RELATIVE_PATH PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
  string(REGEX REPLACE "/$" "" PC_TO_PREFIX "${PC_TO_PREFIX}")
  set(PC_NAME ${name})
  set(PC_LIB ${file_name})
  set(PC_INCLUDEDIR ${PHOTOLINE_INCLUDE_ROOT})
  string(REPLACE ";" " " PC_REQUIRES "${requires}")
  string(REPLACE ";" " " PC_REQUIRES_PRIVATE "${requires_private}")
  configure_file(${PHOTOLINE_PC_TEMPLATE} ${CMAKE_CURRENT_BINARY_DIR}/${name}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${name}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
endfunction()

function(photoline_program name)
  cmake_parse_arguments(PL "LINK_BUILT_LIBRARIES;NO_INSTALL" "DESTINATION"
    "SOURCES;STAGES;TESTS;OPENCV;DEPS;TEST_DEPS;PROGRAMS" ${ARGN})
  if(NOT PL_DESTINATION)
    set(PL_DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
  _photoline_sources(sources ${PL_SOURCES})
  _photoline_sources(stages ${PL_STAGES})
  if(sources)
    list(REMOVE_ITEM stages ${sources})
  endif()
  # A program knows its version; one that is not installed (the benchmark)
  # also knows where the shipped samples are.
  set(definitions PHOTOLINE_VERSION="${PROJECT_VERSION}")
  if(PL_NO_INSTALL)
    list(APPEND definitions PHOTOLINE_SAMPLES="${PROJECT_SOURCE_DIR}/samples")
  endif()
  foreach(program IN LISTS PL_PROGRAMS)
    string(TOUPPER ${program} upper)
    list(APPEND definitions ${upper}_PROGRAM="$<TARGET_FILE:${program}>")
  endforeach()

  set(code ${name}_stages)
  _photoline_stages(${code} SOURCES ${stages} DEPS ${PL_DEPS} OPENCV ${PL_OPENCV} DEFINITIONS ${definitions}
    INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/common/include)
  if(PL_LINK_BUILT_LIBRARIES)
    photoline_link_built_libraries(${code})
  endif()
  foreach(program IN LISTS PL_PROGRAMS)
    add_dependencies(${code} ${program})
  endforeach()

  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${code})
  target_link_options(${name} PRIVATE "LINKER:--as-needed")
  photoline_warnings(${name})
  if(NOT PL_NO_INSTALL)
    _photoline_origin_rpath(rpath ${PL_DESTINATION})
    set_target_properties(${name} PROPERTIES INSTALL_RPATH "${rpath}")
    install(TARGETS ${name} RUNTIME DESTINATION ${PL_DESTINATION})
  endif()

  if(PL_TESTS)
    _photoline_sources(tests ${PL_TESTS})
    string(TOUPPER ${name} upper)
    photoline_test(${name}_tests SOURCES ${tests} DEPS ${code} ${PL_TEST_DEPS}
      DEFINITIONS ${upper}_PROGRAM="$<TARGET_FILE:${name}>")
    if(TARGET ${name}_tests)
      add_dependencies(${name}_tests ${name})
    endif()
  endif()
endfunction()

# Tests see the folder's sources and the shipped samples, and never a display.
function(photoline_test name)
  cmake_parse_arguments(PL "" "TIMEOUT" "SOURCES;DEPS;DEFINITIONS" ${ARGN})
  if(NOT PHOTOLINE_BUILD_TESTS)
    return()
  endif()
  add_executable(${name} ${PL_SOURCES})
  target_link_libraries(${name} PRIVATE ${PL_DEPS} GTest::gtest GTest::gtest_main photoline_testing)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE ${PL_DEFINITIONS} PHOTOLINE_SAMPLES="${PROJECT_SOURCE_DIR}/samples")
  photoline_warnings(${name})
  set(properties ENVIRONMENT "DISPLAY=;WAYLAND_DISPLAY=;PHOTOLINE_BUILD_DIR=${PROJECT_BINARY_DIR}")
  if(PL_TIMEOUT)
    list(APPEND properties TIMEOUT ${PL_TIMEOUT})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ${properties})
endfunction()

# Linked even when nothing calls it (a library that registers entries).
set(CMAKE_LINK_LIBRARY_USING_PHOTOLINE_KEEP "LINKER:--push-state,--no-as-needed" "<LINK_ITEM>" "LINKER:--pop-state")
set(CMAKE_LINK_LIBRARY_USING_PHOTOLINE_KEEP_SUPPORTED TRUE)

# Link every front-end library this tree builds and define PHOTOLINE_HAS_<lib>
# for each, so code for a library that is not built compiles out.
function(photoline_link_built_libraries target)
  get_target_property(type ${target} TYPE)
  set(scope PUBLIC)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  endif()
  foreach(lib IN LISTS PHOTOLINE_LIBRARIES)
    if(TARGET ${lib})
      # A library that only registers entries is called by nothing: linked as
      # needed, it would be dropped and its entries never made.
      get_target_property(registers ${lib} PHOTOLINE_REGISTERS)
      if(registers)
        target_link_libraries(${target} ${scope} "$<LINK_LIBRARY:PHOTOLINE_KEEP,${lib}>")
      else()
        target_link_libraries(${target} ${scope} ${lib})
      endif()
      target_compile_definitions(${target} ${scope} PHOTOLINE_HAS_${lib}=1)
    endif()
  endforeach()
endfunction()

# The folder table: photoline_folder(<folder> [NEEDS <folder> ...]) in build
# order, then photoline_add_folders() adds them all, or with PHOTOLINE_ONLY
# the named folders, what they need, common, the check pipeline and cli.
function(photoline_folder folder)
  cmake_parse_arguments(PL "" "" "NEEDS" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY PHOTOLINE_FOLDERS ${folder})
  set_property(GLOBAL PROPERTY PHOTOLINE_FOLDER_NEEDS_${folder} ${PL_NEEDS})
endfunction()

function(photoline_add_folders)
  get_property(folders GLOBAL PROPERTY PHOTOLINE_FOLDERS)
  if(PHOTOLINE_ONLY)
    set(wanted "")
    set(queue common inspect cli ${PHOTOLINE_ONLY})
    while(queue)
      list(POP_FRONT queue folder)
      if(NOT folder IN_LIST folders)
        string(REPLACE ";" " " known "${folders}")
        message(FATAL_ERROR "PHOTOLINE_ONLY: no folder '${folder}' (folders: ${known})")
      endif()
      if(NOT folder IN_LIST wanted)
        list(APPEND wanted ${folder})
        get_property(needs GLOBAL PROPERTY PHOTOLINE_FOLDER_NEEDS_${folder})
        list(APPEND queue ${needs})
      endif()
    endwhile()
  else()
    set(wanted ${folders})
  endif()
  foreach(folder IN LISTS folders)
    if(folder IN_LIST wanted)
      add_subdirectory(${folder})
    endif()
  endforeach()
endfunction()

# The CMake package (find_package(photoline [COMPONENTS ...])), the uninstall
# target and the Debian package.
function(photoline_install_package)
  add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt
            -P ${PROJECT_SOURCE_DIR}/cmake/Uninstall.cmake
    COMMENT "Removing the files of the last install")

  include(CMakePackageConfigHelpers)
  get_property(libraries GLOBAL PROPERTY PHOTOLINE_INSTALLED_LIBRARIES)
  if(NOT libraries)
    return()  # a PHOTOLINE_ONLY build of folders without libraries
  endif()
  set(PHOTOLINE_COMPONENT_TABLE "")
  foreach(lib IN LISTS libraries)
    get_property(opencv GLOBAL PROPERTY PHOTOLINE_OPENCV_${lib})
    get_property(needs GLOBAL PROPERTY PHOTOLINE_NEEDS_${lib})
    string(APPEND PHOTOLINE_COMPONENT_TABLE
      "set(_photoline_opencv_${lib} \"${opencv}\")\nset(_photoline_needs_${lib} \"${needs}\")\n")
  endforeach()
  set(PHOTOLINE_INSTALLED_LIBRARIES "${libraries}")
  set(dest ${CMAKE_INSTALL_LIBDIR}/cmake/photoline)
  install(EXPORT photolineTargets NAMESPACE photoline:: DESTINATION ${dest} COMPONENT dev)
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/photolineConfig.cmake.in
    ${PROJECT_BINARY_DIR}/photolineConfig.cmake INSTALL_DESTINATION ${dest})
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/photolineConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/photolineConfig.cmake ${PROJECT_BINARY_DIR}/photolineConfigVersion.cmake
    DESTINATION ${dest} COMPONENT dev)
  install(FILES ${PROJECT_SOURCE_DIR}/common/include/photoline/export.h DESTINATION ${PHOTOLINE_INCLUDE_ROOT}/photoline
    COMPONENT dev)

  # The umbrella for clients that want every library: photoline.pc and the
  # target photoline::photoline.
  string(REPLACE ";" " " PC_ALL "${libraries}")
  set(PC_NAME photoline)
  file(RELATIVE_PATH PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
  string(REGEX REPLACE "/$" "" PC_TO_PREFIX "${PC_TO_PREFIX}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/photoline.pc.in ${PROJECT_BINARY_DIR}/photoline.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/photoline.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)

endfunction()

# The install test: a scratch prefix, moved after installing, its programs and
# two clients run with a clean environment; the option builds; the Debian
# package's contents.
function(photoline_add_install_test)
  if(NOT PHOTOLINE_BUILD_TESTS OR PHOTOLINE_SANITIZE)
    return()
  endif()
  set(common_args -DBUILD_DIR=${PROJECT_BINARY_DIR} -DSOURCE_DIR=${PROJECT_SOURCE_DIR})
  add_test(NAME install.prefix
    COMMAND ${CMAKE_COMMAND} ${common_args} -DWORK_DIR=${PROJECT_BINARY_DIR}/install-test
            -P ${PROJECT_SOURCE_DIR}/cmake/InstallTest.cmake)
  add_test(NAME install.option_builds
    COMMAND ${CMAKE_COMMAND} ${common_args} -DWORK_DIR=${PROJECT_BINARY_DIR}/option-builds
            -P ${PROJECT_SOURCE_DIR}/cmake/OptionBuildsTest.cmake)
  add_test(NAME install.debian_package
    COMMAND ${CMAKE_COMMAND} ${common_args} -DWORK_DIR=${PROJECT_BINARY_DIR}/package-test
            -DLIBDIR=${CMAKE_INSTALL_LIBDIR} -P ${PROJECT_SOURCE_DIR}/cmake/PackageTest.cmake)
  # Installing writes the build's install manifest: one at a time.
  set_tests_properties(install.prefix install.debian_package PROPERTIES RESOURCE_LOCK photoline_install_manifest)
  set_tests_properties(install.option_builds PROPERTIES TIMEOUT 1200)
endfunction()
