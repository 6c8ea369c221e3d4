# The static release build (QUILLON_STATIC): quillon linked with every library
# it uses, the C library included, so that it runs on a machine where none of
# them is installed.
#
# libxml2, libxslt and libexslt come from scripts/build-static-deps.sh, which
# installs them under QUILLON_STATIC_DEPS; ICU, zlib, liblzma, libgcrypt and
# libgpg-error are Debian's own static archives. Included from the top
# directory before any target, so that the imported targets made here are
# the ones every directory links.

set(QUILLON_STATIC_DEPS "${CMAKE_BINARY_DIR}/deps" CACHE PATH
  "Prefix holding the static libxml2, libxslt and libexslt")
if(NOT EXISTS "${QUILLON_STATIC_DEPS}/lib/libxslt.a")
  message(FATAL_ERROR "No static libxslt in ${QUILLON_STATIC_DEPS}: run "
    "scripts/build-static-deps.sh ${QUILLON_STATIC_DEPS} first (`make static` does)")
endif()

# Static archives only, and ours before the machine's. A build folder that
# linked another prefix before (`make static PGO=OFF` after a build with the
# profile) looks its libraries up again.
foreach(found IN ITEMS LIBXML2_INCLUDE_DIR LIBXML2_LIBRARY LIBXSLT_INCLUDE_DIR LIBXSLT_LIBRARY
                       LIBXSLT_EXSLT_INCLUDE_DIR LIBXSLT_EXSLT_LIBRARY)
  if(DEFINED CACHE{${found}})
    cmake_path(IS_PREFIX QUILLON_STATIC_DEPS "$CACHE{${found}}" ours)
    if(NOT ours)
      unset(${found} CACHE)
    endif()
  endif()
endforeach()
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
list(PREPEND CMAKE_PREFIX_PATH "${QUILLON_STATIC_DEPS}")
set(ENV{PKG_CONFIG_PATH} "${QUILLON_STATIC_DEPS}/lib/pkgconfig")

find_package(LibXml2 REQUIRED)
find_package(LibXslt REQUIRED)
find_package(ICU REQUIRED COMPONENTS i18n uc data)
find_package(ZLIB REQUIRED)
find_package(LibLZMA REQUIRED)
# EXSLT's crypto functions (crypto:md5, sha1, rc4_encrypt, ...) run on
# libgcrypt, which needs libgpg-error; no find module knows either.
find_library(QUILLON_GCRYPT_LIBRARY NAMES libgcrypt.a gcrypt REQUIRED)
find_library(QUILLON_GPG_ERROR_LIBRARY NAMES libgpg-error.a gpg-error REQUIRED)

foreach(found IN ITEMS "${LIBXML2_LIBRARY}" "${LIBXSLT_LIBRARY}" "${LIBXSLT_EXSLT_LIBRARY}")
  cmake_path(IS_PREFIX QUILLON_STATIC_DEPS "${found}" ours)
  if(NOT ours)
    message(FATAL_ERROR "${found} is not from ${QUILLON_STATIC_DEPS}; "
      "start from an empty build folder")
  endif()
endforeach()

# The Debian versions of the source packages the libraries were built from,
# which the program's --version names (QUILLON_LIBXML2_SOURCE and the like,
# for app/): Debian's security updates keep the upstream number, which is
# all the libraries know of themselves.
set(quillon_source_versions "${QUILLON_STATIC_DEPS}/source-versions")
if(NOT EXISTS "${quillon_source_versions}")
  message(FATAL_ERROR "No ${quillon_source_versions}: run "
    "scripts/build-static-deps.sh ${QUILLON_STATIC_DEPS} again (`make static` does)")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${quillon_source_versions}")
file(STRINGS "${quillon_source_versions}" quillon_sources)
foreach(source IN LISTS quillon_sources)
  if(source MATCHES "^(libxml2|libxslt|mimalloc) ([^ ]+)$")
    string(TOUPPER "QUILLON_${CMAKE_MATCH_1}_SOURCE" name)
    set(${name} "${CMAKE_MATCH_2}")
  endif()
endforeach()
if(NOT QUILLON_LIBXML2_SOURCE OR NOT QUILLON_LIBXSLT_SOURCE OR NOT QUILLON_MIMALLOC_SOURCE)
  message(FATAL_ERROR "${quillon_source_versions} does not name the versions of libxml2, "
    "libxslt and mimalloc")
endif()

# The find modules' targets name no dependencies, which a shared link never
# needs; a static link does, and in this order.
set_property(TARGET LibXslt::LibExslt APPEND PROPERTY
  INTERFACE_LINK_LIBRARIES LibXslt::LibXslt "${QUILLON_GCRYPT_LIBRARY}"
  "${QUILLON_GPG_ERROR_LIBRARY}")
set_property(TARGET LibXslt::LibXslt APPEND PROPERTY
  INTERFACE_LINK_LIBRARIES LibXml2::LibXml2)
set_property(TARGET LibXml2::LibXml2 APPEND PROPERTY
  INTERFACE_LINK_LIBRARIES ICU::i18n ICU::uc ICU::data ZLIB::ZLIB LibLZMA::LibLZMA m)

# mimalloc is the libraries' allocator in the static program (the ordinary,
# sanitizer and valgrind builds keep the system's, so that their checks see
# every block): the engine links quillon_mimalloc when it exists and gives
# it to libxml2 and libxslt (engine/LibraryMemory.cpp). Everything else keeps
# the C library's malloc. OFF gives the same program on glibc's malloc alone.
option(QUILLON_MIMALLOC "Link mimalloc into the static program" ON)
set(QUILLON_MIMALLOC_OBJECT "${QUILLON_STATIC_DEPS}/lib/mimalloc.o")
if(QUILLON_MIMALLOC)
  if(NOT EXISTS "${QUILLON_MIMALLOC_OBJECT}" OR NOT EXISTS "${QUILLON_STATIC_DEPS}/include/mimalloc.h")
    message(FATAL_ERROR "No ${QUILLON_MIMALLOC_OBJECT} or its header: run "
      "scripts/build-static-deps.sh ${QUILLON_STATIC_DEPS} again, or configure with "
      "-DQUILLON_MIMALLOC=OFF")
  endif()
  add_library(quillon_mimalloc INTERFACE)
  target_include_directories(quillon_mimalloc SYSTEM INTERFACE "${QUILLON_STATIC_DEPS}/include")
  target_compile_definitions(quillon_mimalloc INTERFACE QUILLON_LIBRARY_MIMALLOC)
  target_link_libraries(quillon_mimalloc INTERFACE "${QUILLON_MIMALLOC_OBJECT}")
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

# Profile-guided optimisation (scripts/build-static.sh makes the profile).
# QUILLON_PROFILE_GENERATE=DIR builds a program with counters, which it adds
# to DIR when it ends; QUILLON_PROFILE_USE=DIR compiles with the profile in
# DIR, and parts that the profile never saw run are optimised as without
# one. A profile is found by the object's path below the build folder, so
# that one build folder's counters serve another. Every target of the
# folder takes the flags: in the static build that is the program alone.
set(QUILLON_PROFILE_GENERATE "" CACHE PATH "Build with counters that the program writes here")
set(QUILLON_PROFILE_USE "" CACHE PATH "Compile with the profile in this folder")
if(QUILLON_PROFILE_GENERATE)
  add_compile_options(-fprofile-generate=${QUILLON_PROFILE_GENERATE} -fprofile-update=single
    -fprofile-prefix-path=${CMAKE_BINARY_DIR})
  add_link_options(-fprofile-generate=${QUILLON_PROFILE_GENERATE})
elseif(QUILLON_PROFILE_USE)
  # A source without counts (an object the counting program did not link)
  # is worth a warning, not a failed build.
  add_compile_options(-fprofile-use=${QUILLON_PROFILE_USE} -fprofile-partial-training
    -fprofile-prefix-path=${CMAKE_BINARY_DIR} -Wno-error=missing-profile)
  add_link_options(-fprofile-use=${QUILLON_PROFILE_USE} -fprofile-partial-training)
endif()

# quillon_link_static(<target>): links the executable <target> statically.
function(quillon_link_static target)
  # The linker warns that dlopen, getpwnam and getpwuid (and, should libxml2
  # ever bring its network client back, getaddrinfo and gethostbyname)
  # "requires at run time the shared libraries from the glibc version used
  # for linking". They come from library code that quillon never reaches:
  # ICU's loader of dynamic plugins, which this ICU never calls,
  # libgpg-error's lookup of a home folder for a file name that starts with
  # "~", which the digests and the cipher that libexslt asks libgcrypt for
  # never make, and a network client, which quillon does not use (no network
  # access, no plugins). Everything quillon runs is inside.
  target_link_options(${target} PRIVATE -static)
endfunction()
