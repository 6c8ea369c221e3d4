# `make package`: a Debian package of the static executable and its manual
# page (the install component "runtime"; the string library's "development"
# component stays out). Only the static build packages, so the package
# depends on nothing.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillon)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "quillon developers <quillon@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "XSLT 1.0 console converter from XML to HTML")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "quillon applies an XSLT 1.0 stylesheet to an XML document and writes\n\
the result, typically an HTML page, to a file. It is linked statically\n\
and needs no XML, XSLT or C library at run time.")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.example.org/quillon")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};runtime;/")
include(CPack)
