# The "runs anywhere" artifact of the static build: quillon-<version>-linux-
# <machine>.tar.gz beside the executable, holding it (stripped), its manual
# page, README.md with the pages of docs/ it links to, and LICENSES, the
# licences of everything linked into it.

file(GLOB quillon_docs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)

set(quillon_tarball_name quillon-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
set(quillon_tarball ${CMAKE_BINARY_DIR}/${quillon_tarball_name}.tar.gz)
set(quillon_stage ${CMAKE_BINARY_DIR}/${quillon_tarball_name})
add_custom_command(OUTPUT ${quillon_tarball}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${quillon_stage}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${quillon_stage}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:quillon> ${QUILLON_MAN_PAGE}
          ${PROJECT_SOURCE_DIR}/README.md ${quillon_stage}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${quillon_stage}/docs
  COMMAND ${CMAKE_COMMAND} -E copy ${quillon_docs} ${quillon_stage}/docs
  COMMAND ${CMAKE_STRIP} ${quillon_stage}/quillon
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/static-licences.sh ${QUILLON_STATIC_DEPS}
          ${CMAKE_CXX_COMPILER} ${quillon_stage}/LICENSES
  COMMAND ${CMAKE_COMMAND} -E tar czf ${quillon_tarball} ${quillon_tarball_name}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  DEPENDS quillon ${QUILLON_MAN_PAGE} ${PROJECT_SOURCE_DIR}/README.md ${quillon_docs}
          ${PROJECT_SOURCE_DIR}/scripts/static-licences.sh
  COMMENT "Packing ${quillon_tarball_name}.tar.gz"
  VERBATIM)
add_custom_target(quillon_tarball ALL DEPENDS ${quillon_tarball})
