# The Debian packages, made by `cpack -G DEB` in a build configured with the
# prefix /usr (scripts/package does it all and runs lintian):
#   photoline          the programs, the command module, the helper programs,
#                      man pages, completion, schemas, the report's page
#   libphotoline0      the shared libraries
#   libphotoline-dev   headers, pkg-config (photoline.pc for all) and CMake files
#   python3-photoline  the Python module where Debian's python3 finds it
# Each package's dependencies are the Debian libraries its binaries link
# (dpkg-shlibdeps) and the programs and packages named below.
set(CPACK_PACKAGE_NAME photoline)
set(CPACK_PACKAGE_VENDOR "photoline")
set(CPACK_PACKAGE_CONTACT "photoline maintainers <maintainers@photoline.example.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY "=")
# The programs' and the Python module's packages link the libraries of
# libphotoline0, which dpkg-shlibdeps finds where the build made them.
get_property(_pl_libraries GLOBAL PROPERTY PHOTOLINE_INSTALLED_LIBRARIES)
set(_pl_library_dirs "")
foreach(_pl_lib IN LISTS _pl_libraries)
  get_target_property(_pl_dir ${_pl_lib} BINARY_DIR)
  list(APPEND _pl_library_dirs ${_pl_dir})
endforeach()
list(REMOVE_DUPLICATES _pl_library_dirs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${_pl_library_dirs})
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://photoline.example.org")

set(_pl_version "${PROJECT_VERSION}")
set(_pl_long "photoline checks product photographs against marketplace rules (white\nbackdrop, product found and whole, fill, size, focus, borders, overlaid text,\ncolour profile, file intact), makes a batch report and catalogue-ready files.")

set(CPACK_COMPONENTS_ALL photoline libs dev)
if(TARGET _photoline)
  list(APPEND CPACK_COMPONENTS_ALL python)
endif()

set(CPACK_DEBIAN_PHOTOLINE_PACKAGE_NAME photoline)
set(CPACK_DEBIAN_PHOTOLINE_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PHOTOLINE_PACKAGE_ARCHITECTURE_MULTI foreign)
set(CPACK_DEBIAN_PHOTOLINE_DESCRIPTION "product-photo checks for catalogues: the photoline command\n${_pl_long}\n.\nThis package holds the photoline command, its hot folder, the alphaverdict\nand cornertally programs, their manual pages and bash completion.")
set(CPACK_DEBIAN_PHOTOLINE_PACKAGE_DEPENDS
    "libphotoline0 (= ${_pl_version}), potrace, ghostscript, imagemagick, libimage-exiftool-perl")
set(CPACK_DEBIAN_PHOTOLINE_PACKAGE_RECOMMENDS "tesseract-ocr-eng")
set(CPACK_DEBIAN_PHOTOLINE_PACKAGE_SUGGESTS "python3-photoline")

set(CPACK_DEBIAN_LIBS_PACKAGE_NAME libphotoline0)
set(CPACK_DEBIAN_LIBS_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBS_PACKAGE_MULTIARCH same)
set(CPACK_DEBIAN_LIBS_DESCRIPTION "product-photo checks for catalogues: shared libraries\n${_pl_long}\n.\nThis package holds the shared libraries.")
# The linker cache: an ldconfig trigger, not calls from maintainer scripts
# (cpack writes those unless the package brings its own).
set(CPACK_DEBIAN_LIBS_PACKAGE_CONTROL_EXTRA
    "${PROJECT_SOURCE_DIR}/cmake/deb/triggers;${PROJECT_SOURCE_DIR}/cmake/deb/postinst;${PROJECT_SOURCE_DIR}/cmake/deb/postrm")
set(CPACK_DEBIAN_LIBS_PACKAGE_RECOMMENDS "potrace, ghostscript, imagemagick, libimage-exiftool-perl")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libphotoline-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_MULTIARCH same)
set(CPACK_DEBIAN_DEV_DESCRIPTION "product-photo checks for catalogues: development files\n${_pl_long}\n.\nThis package holds the headers, the pkg-config files (photoline.pc for\nevery library) and the CMake package (find_package(photoline)).")
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libphotoline0 (= ${_pl_version}), libopencv-dev")
set(CPACK_DEBIAN_DEV_PACKAGE_SUGGESTS "pkg-config")

set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-photoline)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_DESCRIPTION "product-photo checks for catalogues: Python 3 module\n${_pl_long}\n.\nThis package holds the photoline module for Python 3 and its Dask batches.")
if(Python3_VERSION_MAJOR AND Python3_VERSION_MINOR)
  math(EXPR _pl_python_next "${Python3_VERSION_MINOR} + 1")
  set(_pl_python "python3 (>= ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}), python3 (<< ${Python3_VERSION_MAJOR}.${_pl_python_next})")
else()
  set(_pl_python "python3")
endif()
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "${_pl_python}, python3-numpy, libphotoline0 (= ${_pl_version})")
set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS "python3-distributed")
set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_EXTRA
    "${PROJECT_SOURCE_DIR}/cmake/deb/python/postinst;${PROJECT_SOURCE_DIR}/cmake/deb/python/prerm")

# Before each package is built: its copyright file and changelog, the manual
# pages compressed, lintian's overrides.
set(PHOTOLINE_DEB_FILES "${PROJECT_SOURCE_DIR}/cmake/deb")
configure_file(${PROJECT_SOURCE_DIR}/cmake/deb/prebuild.cmake.in ${PROJECT_BINARY_DIR}/photoline-deb-prebuild.cmake @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_BINARY_DIR}/photoline-deb-prebuild.cmake)
include(CPack)
