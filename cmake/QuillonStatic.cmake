# The static release build (QUILLON_STATIC): quillon linked with every library
# it uses, the C library included, so that it runs on a machine where none of
# them is installed.
#
# libxml2, libxslt and libexslt come from scripts/build-static-deps.sh, which
# installs them under QUILLON_STATIC_DEPS; ICU, zlib and liblzma are Debian's
# own static archives. Included from the top directory before any target, so
# that the imported targets made here are the ones every directory links.

set(QUILLON_STATIC_DEPS "${CMAKE_BINARY_DIR}/deps" CACHE PATH
  "Prefix holding the static libxml2, libxslt and libexslt")
if(NOT EXISTS "${QUILLON_STATIC_DEPS}/lib/libxslt.a")
  message(FATAL_ERROR "No static libxslt in ${QUILLON_STATIC_DEPS}: run "
    "scripts/build-static-deps.sh ${QUILLON_STATIC_DEPS} first (`make static` does)")
endif()

# Static archives only, and ours before the machine's.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
list(PREPEND CMAKE_PREFIX_PATH "${QUILLON_STATIC_DEPS}")
set(ENV{PKG_CONFIG_PATH} "${QUILLON_STATIC_DEPS}/lib/pkgconfig")

find_package(LibXml2 REQUIRED)
find_package(LibXslt REQUIRED)
find_package(ICU REQUIRED COMPONENTS i18n uc data)
find_package(ZLIB REQUIRED)
find_package(LibLZMA REQUIRED)

foreach(found IN ITEMS "${LIBXML2_LIBRARY}" "${LIBXSLT_LIBRARY}" "${LIBXSLT_EXSLT_LIBRARY}")
  cmake_path(IS_PREFIX QUILLON_STATIC_DEPS "${found}" ours)
  if(NOT ours)
    message(FATAL_ERROR "${found} is not from ${QUILLON_STATIC_DEPS}; "
      "start from an empty build folder")
  endif()
endforeach()

# The find modules' targets name no dependencies, which a shared link never
# needs; a static link does, and in this order.
set_property(TARGET LibXslt::LibExslt APPEND PROPERTY
  INTERFACE_LINK_LIBRARIES LibXslt::LibXslt)
set_property(TARGET LibXslt::LibXslt APPEND PROPERTY
  INTERFACE_LINK_LIBRARIES LibXml2::LibXml2)
set_property(TARGET LibXml2::LibXml2 APPEND PROPERTY
  INTERFACE_LINK_LIBRARIES ICU::i18n ICU::uc ICU::data ZLIB::ZLIB LibLZMA::LibLZMA m)

# mimalloc replaces the C library's allocator in the static program (the
# ordinary, sanitizer and valgrind builds keep the system's, so that their
# checks see every block). OFF gives the same program on glibc's malloc.
option(QUILLON_MIMALLOC "Link mimalloc into the static program" ON)
set(QUILLON_MIMALLOC_OBJECT "${QUILLON_STATIC_DEPS}/lib/mimalloc.o")
if(QUILLON_MIMALLOC AND NOT EXISTS "${QUILLON_MIMALLOC_OBJECT}")
  message(FATAL_ERROR "No ${QUILLON_MIMALLOC_OBJECT}: run scripts/build-static-deps.sh "
    "${QUILLON_STATIC_DEPS} again, or configure with -DQUILLON_MIMALLOC=OFF")
endif()

# Link-time optimisation across quillon, libxml2 and libxslt (whose objects
# scripts/build-static-deps.sh builds with GCC's intermediate code).
option(QUILLON_LTO "Optimise the static program at link time" ON)
if(QUILLON_LTO)
  include(CheckIPOSupported)
  check_ipo_supported(RESULT ipo_supported OUTPUT ipo_output)
  if(NOT ipo_supported)
    message(FATAL_ERROR "No link-time optimisation here (${ipo_output}); "
      "configure with -DQUILLON_LTO=OFF")
  endif()
  set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ON)
  # Fat objects, as the libraries' are: the twin below links them without LTO.
  set(CMAKE_C_COMPILE_OPTIONS_IPO -flto=auto -ffat-lto-objects)
  set(CMAKE_CXX_COMPILE_OPTIONS_IPO -flto=auto -ffat-lto-objects)
endif()

# quillon_link_static(<target>): links the executable <target> statically.
# A twin, <target>-plain, is the same program without what only speeds it
# up: on the C library's allocator and without link-time optimisation. A
# test compares the two on many transformations.
function(quillon_link_static target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(libraries ${target} LINK_LIBRARIES)
  get_target_property(folder ${target} RUNTIME_OUTPUT_DIRECTORY)
  add_executable(${target}-plain EXCLUDE_FROM_ALL ${sources})
  target_link_libraries(${target}-plain PRIVATE ${libraries})
  # Compiled as the program is, including what is set after this call.
  foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS INCLUDE_DIRECTORIES)
    set_property(TARGET ${target}-plain APPEND PROPERTY ${property}
      "$<TARGET_PROPERTY:${target},${property}>")
  endforeach()
  target_link_options(${target}-plain PRIVATE -static)
  set_target_properties(${target}-plain PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${folder}"
    INTERPROCEDURAL_OPTIMIZATION OFF)
  # An object, unlike an archive member, is always linked: its malloc and
  # free come before the C library's.
  if(QUILLON_MIMALLOC)
    target_link_libraries(${target} PRIVATE "${QUILLON_MIMALLOC_OBJECT}")
  endif()
  # The linker warns that dlopen (and, should libxml2 ever bring its network
  # client back, getaddrinfo and gethostbyname) "requires at run time the
  # shared libraries from the glibc version used for linking". They come from
  # library code that quillon never reaches: ICU's loader of dynamic plugins,
  # which this ICU never calls, and a network client, which quillon does not
  # use (no network access, no plugins). Everything quillon runs is inside.
  target_link_options(${target} PRIVATE -static)
endfunction()
