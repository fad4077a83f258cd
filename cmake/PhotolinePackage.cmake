# The Debian package: `cpack -G DEB` in the build folder writes
# photoline_<version>_<arch>.deb, installing under /usr. Its dependencies are
# the Debian libraries the binaries link (dpkg-shlibdeps) and the programs the
# libraries run.
set(CPACK_PACKAGE_NAME photoline)
set(CPACK_PACKAGE_VENDOR "photoline")
set(CPACK_PACKAGE_CONTACT "photoline maintainers <photoline@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "product-photo checks for a production line: libraries, photoline command, alphaverdict, cornertally")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_INSTALL_LIBDIR})
set(CPACK_DEBIAN_PACKAGE_DEPENDS "potrace, imagemagick, ghostscript, libimage-exiftool-perl")
# Building clients: pkg-config, and OpenCV's headers for the libraries that take
# cv::Mat; NumPy for the Python module.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "pkg-config, libopencv-dev, python3-numpy")
include(CPack)
