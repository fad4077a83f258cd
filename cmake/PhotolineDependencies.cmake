# Every outside dependency comes from Debian's packages; each becomes an imported
# target named photoline::dep::<name> so the folders only list what they use.
# OpenCV's modules are its own targets (opencv_core, ...): a folder names the
# modules it calls (OPENCV core imgproc ...).
find_package(OpenCV REQUIRED COMPONENTS core imgproc imgcodecs highgui features2d calib3d)
# Nothing links OpenCV's display module: common/display loads it when a window
# is to be shown on a display, so a headless start does not load it and Qt.
list(REMOVE_ITEM OpenCV_LIBS opencv_highgui)
get_target_property(PHOTOLINE_HIGHGUI_SONAME opencv_highgui IMPORTED_SONAME_RELEASE)
if(NOT PHOTOLINE_HIGHGUI_SONAME)
  set(PHOTOLINE_HIGHGUI_SONAME libopencv_highgui.so)
endif()
# Fewer libraries and faster symbol lookup at start-up.
add_link_options(LINKER:--as-needed LINKER:-O1 LINKER:--hash-style=gnu)
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(PL_CLIPPER QUIET IMPORTED_TARGET polyclipping)
if(PL_CLIPPER_FOUND)
  add_library(photoline::dep::clipper ALIAS PkgConfig::PL_CLIPPER)
endif()
pkg_check_modules(PL_LIBRAW QUIET IMPORTED_TARGET libraw)
if(PL_LIBRAW_FOUND)
  add_library(photoline::dep::libraw ALIAS PkgConfig::PL_LIBRAW)
endif()
pkg_check_modules(PL_LCMS2 QUIET IMPORTED_TARGET lcms2)
if(PL_LCMS2_FOUND)
  add_library(photoline::dep::lcms2 ALIAS PkgConfig::PL_LCMS2)
endif()
pkg_check_modules(PL_PNG QUIET IMPORTED_TARGET libpng16)
if(PL_PNG_FOUND)
  add_library(photoline::dep::png ALIAS PkgConfig::PL_PNG)
endif()
pkg_check_modules(PL_ZLIB QUIET IMPORTED_TARGET zlib)
if(PL_ZLIB_FOUND)
  add_library(photoline::dep::zlib ALIAS PkgConfig::PL_ZLIB)
endif()
find_library(PL_FREEIMAGE_LIB freeimage)
find_path(PL_FREEIMAGE_INCLUDE FreeImage.h)
if(PL_FREEIMAGE_LIB AND PL_FREEIMAGE_INCLUDE)
  add_library(photoline::dep::freeimage UNKNOWN IMPORTED)
  set_target_properties(photoline::dep::freeimage PROPERTIES
    IMPORTED_LOCATION ${PL_FREEIMAGE_LIB}
    INTERFACE_INCLUDE_DIRECTORIES ${PL_FREEIMAGE_INCLUDE})
endif()
pkg_check_modules(PL_WEBP QUIET IMPORTED_TARGET libwebp)
if(PL_WEBP_FOUND)
  add_library(photoline::dep::webp ALIAS PkgConfig::PL_WEBP)
endif()
pkg_check_modules(PL_JPEG QUIET IMPORTED_TARGET libjpeg)
if(PL_JPEG_FOUND)
  add_library(photoline::dep::jpeg ALIAS PkgConfig::PL_JPEG)
endif()
