# `make package`: the Debian package of the ordinary, dynamically linked
# quillon, so that Debian's security updates of libxml2 and libxslt reach it.
# It holds the install component "runtime" (the program and its manual page;
# the string library's "development" component stays out), the files
# Debian's policy asks of every package, the copyright file and the
# changelog, and the README with the pages of docs/. Its Depends is computed
# by dpkg-shlibdeps from what the program links.

if(QUILLON_STATIC)
  message(FATAL_ERROR "QUILLON_DEB_PACKAGE packages the dynamically linked program: "
    "configure it in a build folder without QUILLON_STATIC")
endif()
include(GNUInstallDirs)

# The Debian revision of this packaging of the release.
set(QUILLON_DEB_REVISION 1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillon)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${QUILLON_DEB_REVISION})
set(CPACK_PACKAGE_CONTACT "quillon developers <quillon@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "XSLT 1.0 console converter from XML to HTML")
# The long description; CPack puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "quillon applies an XSLT 1.0 stylesheet, with the EXSLT extensions, to an\n\
XML document and writes the result, typically an HTML page, to a file.\n\
The output file is either written in full or left as it was, and the exit\n\
status tells success from failure. It uses libxslt and libxml2.")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quillon.example.org/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The folders get Debian's usual modes whatever the builder's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};runtime;/")

# /usr/share/doc/quillon: the machine-readable copyright file and the
# changelog, compressed without gzip's time stamp.
set(quillon_changelog ${CMAKE_BINARY_DIR}/packaging/changelog.Debian)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.Debian.in ${quillon_changelog} @ONLY)
add_custom_command(OUTPUT ${quillon_changelog}.gz
  COMMAND gzip -9nc ${quillon_changelog} > ${quillon_changelog}.gz
  DEPENDS ${quillon_changelog})
add_custom_target(quillon_changelog ALL DEPENDS ${quillon_changelog}.gz)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${quillon_changelog}.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT runtime)
# The README and the pages of docs/ it links to, where the manual page sends
# package users; compressed, as Debian's policy asks of documents over 4 KB.
file(GLOB quillon_docs RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
set(quillon_docs_gz)
foreach(doc IN ITEMS README.md ${quillon_docs})
  set(doc_gz ${CMAKE_BINARY_DIR}/packaging/doc/${doc}.gz)
  get_filename_component(doc_folder ${doc_gz} DIRECTORY)
  add_custom_command(OUTPUT ${doc_gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${doc_folder}
    COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/${doc} > ${doc_gz}
    DEPENDS ${PROJECT_SOURCE_DIR}/${doc})
  list(APPEND quillon_docs_gz ${doc_gz})
  get_filename_component(doc_subfolder ${doc} DIRECTORY)
  install(FILES ${doc_gz} DESTINATION ${CMAKE_INSTALL_DOCDIR}/${doc_subfolder} COMPONENT runtime)
endforeach()
add_custom_target(quillon_docs ALL DEPENDS ${quillon_docs_gz})
# What lintian says of an upload to Debian's archive that does not apply to
# this package, with the reason in the file.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME quillon COMPONENT runtime)

include(CPack)
