# The Debian packages: cpack makes four (programs, runtime libraries, -dev,
# Python module), each holding its part under /usr and depending on the
# others it needs, the libraries its binaries link and the programs the
# libraries run.
# Usage: cmake -DBUILD_DIR=... -DWORK_DIR=... -DLIBDIR=... -P PackageTest.cmake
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
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cpack failed:\n${out}${err}")
endif()

function(expect_package name)
  cmake_parse_arguments(P "" "" "DEPENDS;FILES;NOT_FILES" ${ARGN})
  file(GLOB deb ${WORK_DIR}/${name}_*.deb)
  if(NOT deb)
    message(FATAL_ERROR "cpack made no ${name} package")
  endif()
  execute_process(COMMAND dpkg-deb -f ${deb} Depends OUTPUT_VARIABLE depends OUTPUT_STRIP_TRAILING_WHITESPACE)
  foreach(dep IN LISTS P_DEPENDS)
    if(NOT depends MATCHES "(^|, )${dep}( |,|$)")
      message(FATAL_ERROR "${name} does not depend on ${dep}: ${depends}")
    endif()
  endforeach()
  execute_process(COMMAND dpkg-deb -c ${deb} OUTPUT_VARIABLE contents)
  foreach(file IN LISTS P_FILES)
    if(NOT contents MATCHES " \\./${file}( |\n)")
      message(FATAL_ERROR "${name} has no ${file}")
    endif()
  endforeach()
  foreach(file IN LISTS P_NOT_FILES)
    if(contents MATCHES " \\./${file}( |\n)")
      message(FATAL_ERROR "${name} holds ${file}, which belongs to another package")
    endif()
  endforeach()
endfunction()

expect_package(photoline
  DEPENDS libphotoline0 potrace imagemagick ghostscript libimage-exiftool-perl libc6
  FILES usr/bin/photoline usr/${LIBDIR}/photoline/libphotoline-commands.so usr/bin/alphaverdict usr/bin/cornertally
        usr/share/man/man1/photoline.1.gz usr/share/doc/photoline/copyright usr/share/doc/photoline/changelog.gz
        usr/share/bash-completion/completions/photoline usr/share/photoline/schema/check.schema.json
        usr/lib/systemd/system/photoline-watch.service
  NOT_FILES usr/${LIBDIR}/libPictureFacts.so.0)
expect_package(libphotoline0
  DEPENDS libopencv-core406 libopencv-imgcodecs406 libpng16-16 liblcms2-2 libc6
  FILES usr/${LIBDIR}/libPictureFacts.so.0 usr/${LIBDIR}/libJfifProbe.so.0 usr/${LIBDIR}/libReadyScan_macos.so.0
        usr/share/doc/libphotoline0/copyright usr/share/lintian/overrides/libphotoline0
  NOT_FILES usr/${LIBDIR}/libPictureFacts.so usr/include/photoline/PictureFacts/PictureFacts.h)
expect_package(libphotoline-dev
  DEPENDS libphotoline0 libopencv-dev
  FILES usr/${LIBDIR}/libPictureFacts.so usr/${LIBDIR}/pkgconfig/PictureFacts.pc usr/${LIBDIR}/pkgconfig/photoline.pc
        usr/${LIBDIR}/cmake/photoline/photolineConfig.cmake usr/include/photoline/PictureFacts/PictureFacts.h
        usr/include/photoline/photoline/export.h)
if(EXISTS ${BUILD_DIR}/python)
  file(GLOB python_deb ${WORK_DIR}/python3-photoline_*.deb)
  if(python_deb)
    expect_package(python3-photoline DEPENDS python3 python3-numpy libphotoline0
      FILES usr/lib/python3/dist-packages/photoline/__init__.py)
  endif()
endif()
file(REMOVE_RECURSE ${WORK_DIR})
