# The Debian package: built with cpack, it holds the programs, the libraries,
# the headers and the CMake and pkg-config files under /usr, and depends on the
# libraries the binaries link and the programs the libraries run.
# Usage: cmake -DBUILD_DIR=... -DWORK_DIR=... -P PackageTest.cmake
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(manifest ${BUILD_DIR}/install_manifest.txt)
if(EXISTS ${manifest})
  file(COPY_FILE ${manifest} ${WORK_DIR}/user_manifest.txt)
endif()
execute_process(COMMAND cpack -G DEB -B ${WORK_DIR} --config ${BUILD_DIR}/CPackConfig.cmake
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REMOVE ${manifest})
if(EXISTS ${WORK_DIR}/user_manifest.txt)
  file(RENAME ${WORK_DIR}/user_manifest.txt ${manifest})
endif()
file(GLOB debs ${WORK_DIR}/photoline_*.deb)
if(NOT rc EQUAL 0 OR NOT debs)
  message(FATAL_ERROR "cpack failed:\n${out}${err}")
endif()

execute_process(COMMAND dpkg-deb -f ${debs} Depends OUTPUT_VARIABLE depends)
foreach(dep IN ITEMS potrace imagemagick ghostscript libimage-exiftool-perl
                     libopencv-core406 libopencv-imgcodecs406 libfreeimage3 libraw20 libpng16-16 liblcms2-2 libc6)
  if(NOT depends MATCHES "(^|, )${dep}( |,|$)")
    message(FATAL_ERROR "the package does not depend on ${dep}: ${depends}")
  endif()
endforeach()

execute_process(COMMAND dpkg-deb -c ${debs} OUTPUT_VARIABLE contents)
foreach(file IN ITEMS usr/bin/photoline usr/lib/photoline/libphotoline-commands.so usr/bin/alphaverdict usr/bin/cornertally
                      usr/lib/libPictureFacts.so.0 usr/lib/libJfifProbe.so.0 usr/lib/libReadyScan_macos.so.0
                      usr/lib/pkgconfig/PictureFacts.pc usr/lib/cmake/photoline/photolineConfig.cmake
                      usr/include/photoline/PictureFacts/PictureFacts.h usr/include/photoline/photoline/export.h
                      usr/lib/systemd/system/photoline-watch.service)
  if(NOT contents MATCHES " \\./${file}( |\n)")
    message(FATAL_ERROR "the package has no ${file}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
