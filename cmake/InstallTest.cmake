# The install, as a user gets it: install the build into a scratch prefix,
# move the prefix, then run the installed programs and two PictureFacts
# clients (CMake and pkg-config) with a clean environment, look up an unknown
# component, and uninstall.
# Usage: cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -P InstallTest.cmake
function(run)
  cmake_parse_arguments(R "FAIL" "EXPECT" "" ${ARGN})
  execute_process(COMMAND ${R_UNPARSED_ARGUMENTS} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(R_FAIL)
    if(rc EQUAL 0)
      message(FATAL_ERROR "expected to fail: ${R_UNPARSED_ARGUMENTS}\n${out}${err}")
    endif()
  elseif(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${R_UNPARSED_ARGUMENTS}\n${out}${err}")
  endif()
  if(R_EXPECT AND NOT "${out}${err}" MATCHES "${R_EXPECT}")
    message(FATAL_ERROR "${R_UNPARSED_ARGUMENTS}: expected '${R_EXPECT}' in\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(first ${WORK_DIR}/first)
set(prefix ${WORK_DIR}/moved)
set(samples ${SOURCE_DIR}/samples)

# The build's install manifest belongs to the user's own last install.
set(manifest ${BUILD_DIR}/install_manifest.txt)
if(EXISTS ${manifest})
  file(COPY_FILE ${manifest} ${WORK_DIR}/user_manifest.txt)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${first} RESULT_VARIABLE rc OUTPUT_QUIET)
file(RENAME ${manifest} ${WORK_DIR}/manifest.txt)
if(EXISTS ${WORK_DIR}/user_manifest.txt)
  file(RENAME ${WORK_DIR}/user_manifest.txt ${manifest})
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed")
endif()
file(RENAME ${first} ${prefix})

# Nothing installed names the build machine's folders or the first prefix.
file(GLOB_RECURSE texts ${prefix}/lib/*.cmake ${prefix}/lib/*.pc)
foreach(f IN LISTS texts)
  file(READ ${f} text)
  foreach(path IN ITEMS ${BUILD_DIR} ${SOURCE_DIR} ${first})
    string(FIND "${text}" "${path}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${f} names ${path}")
    endif()
  endforeach()
endforeach()

# The binaries find each other relative to themselves, never through the build tree.
file(GLOB binaries ${prefix}/bin/* ${prefix}/lib/lib*.so.*.* ${prefix}/lib/photoline/*.so)
foreach(f IN LISTS binaries)
  execute_process(COMMAND readelf -d ${f} OUTPUT_VARIABLE dynamic)
  if(dynamic MATCHES "R(UN)?PATH[^\n]*${BUILD_DIR}" OR NOT dynamic MATCHES "RUNPATH[^\n]*\\$ORIGIN")
    message(FATAL_ERROR "${f}: no RUNPATH relative to itself:\n${dynamic}")
  endif()
endforeach()

# The programs run from the moved prefix with no environment at all.
set(clean env -i)
run(${clean} ${prefix}/bin/photoline --help EXPECT "photoline")
run(${clean} ${prefix}/bin/photoline focus ${samples}/text_defocus.jpg EXPECT "\"grade\"")
# info runs in the program itself, focus in the command module it loads.
run(${clean} ${prefix}/bin/photoline info ${samples}/rocket.jpg EXPECT "\"Adobe RGB \\(1998\\)\"")
if(NOT EXISTS ${prefix}/lib/photoline/libphotoline-commands.so)
  message(FATAL_ERROR "no command module in ${prefix}/lib/photoline")
endif()
foreach(program IN ITEMS alphaverdict cornertally)
  if(program STREQUAL alphaverdict)
    set(args ${samples}/plant_matte.png ${samples}/plant_trimap.png)
  else()
    set(args ${samples}/plant_matte.png)
  endif()
  execute_process(COMMAND ${clean} ${prefix}/bin/${program} ${args} ${WORK_DIR}/${program}.json
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc EQUAL 255 OR NOT rc MATCHES "^[0-9]+$" OR NOT EXISTS ${WORK_DIR}/${program}.json)
    message(FATAL_ERROR "installed ${program} failed (${rc}):\n${out}${err}")
  endif()
endforeach()

# A CMake client (COMPONENTS PictureFacts, --as-needed).
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/cmake/consumer -B ${WORK_DIR}/client -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/client)
run(${clean} ${WORK_DIR}/client/facts ${samples}/go-turns-two-280x360.jpeg EXPECT "^280x360 0\n$")

# A lookup of a library photoline does not have fails, and says so.
file(WRITE ${WORK_DIR}/unknown/CMakeLists.txt
  "cmake_minimum_required(VERSION 3.20)\nproject(unknown CXX)\n"
  "find_package(photoline REQUIRED COMPONENTS SharpnessProbe NoSuchLibrary)\n")
run(${CMAKE_COMMAND} -S ${WORK_DIR}/unknown -B ${WORK_DIR}/unknown/build -DCMAKE_PREFIX_PATH=${prefix}
  FAIL EXPECT "no component NoSuchLibrary")

# A pkg-config client: the compiler flags and libraries pkg-config gives.
set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
file(GLOB pcs ${prefix}/lib/pkgconfig/*.pc)
foreach(pc IN LISTS pcs)
  get_filename_component(module ${pc} NAME_WE)
  run(pkg-config --cflags --libs ${module})
endforeach()
run(pkg-config --libs --static PictureFacts EXPECT "-lJfifProbe.*-lrawsheet_probe")
run(pkg-config --cflags --libs PictureFacts)
separate_arguments(flags UNIX_COMMAND "${out}")
run(pkg-config --variable=libdir PictureFacts)
string(STRIP "${out}" libdir)
run(c++ -std=c++17 ${SOURCE_DIR}/cmake/consumer/facts.cpp -o ${WORK_DIR}/pc-facts ${flags}
  -Wl,--as-needed -Wl,-rpath,${libdir})
run(${clean} ${WORK_DIR}/pc-facts ${samples}/go-turns-two-280x360.jpeg EXPECT "^280x360 0\n$")

# Uninstalling by the manifest leaves no file and no photoline folder behind.
file(READ ${WORK_DIR}/manifest.txt listed)
string(REPLACE "${first}" "${prefix}" listed "${listed}")
file(WRITE ${WORK_DIR}/manifest.txt "${listed}")
run(${CMAKE_COMMAND} -DMANIFEST=${WORK_DIR}/manifest.txt -P ${SOURCE_DIR}/cmake/Uninstall.cmake)
file(GLOB_RECURSE left ${prefix}/*)
if(left OR EXISTS ${prefix}/include/photoline OR EXISTS ${prefix}/lib/cmake/photoline)
  message(FATAL_ERROR "left after uninstalling: ${left}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
