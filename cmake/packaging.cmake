# Release packages made by CPack from the install rules (scripts/package):
#   Debian: libtarnel0 (the shared library; the name follows its SONAME, libtarnel.so.0),
#           libtarnel-dev (headers, link name, CMake package, pkg-config file),
#           tarnel-tools (tarnel-logcat, tarnel-counterpart);
#   Windows: one zip with tarnel.dll, its import libraries and export list, the headers, the CMake
#           package, the pkg-config file, tarnel-logcat.exe, tarnel-counterpart.exe and a README.
set(TARNEL_PACKAGE_CONTACT "libtarnel developers <libtarnel@localhost>" CACHE STRING
    "Maintainer named in the release packages")

set(CPACK_PACKAGE_NAME tarnel)
set(CPACK_PACKAGE_VENDOR libtarnel)
set(CPACK_PACKAGE_CONTACT "${TARNEL_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "client library of the strategy server")
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
    "client library of the strategy server\n libtarnel is the library a trading front end loads to work with a remote strategy\n server over ZeroMQ: encrypted requests, answers and pushes delivered to callbacks, and an\n encrypted rotating run log.")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "client library of the strategy server (development files)\n Headers (C99, and a header-only C++17 layer), the link name, a CMake package (tarnel::tarnel)\n and a pkg-config file (tarnel) for building front ends against libtarnel.")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION
    "tools for libtarnel front ends\n tarnel-logcat reads and follows the encrypted run log; tarnel-counterpart is a local\n strategy-server counterpart for front-end development on 127.0.0.1.")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_COMPONENTS_ALL runtime development tools)
  set(CPACK_PACKAGE_FILE_NAME tarnel-${PROJECT_VERSION}-win64)
  set(CPACK_ARCHIVE_FILE_NAME tarnel-${PROJECT_VERSION}-win64)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  # What the README says was tested: scripts/package passes what the scripts/test-windows run on
  # the same sources did, and nothing is claimed without one.
  set(TARNEL_WINDOWS_TESTED "It was not tested: no run of scripts/test-windows on these sources preceded it."
      CACHE STRING "The README's sentence on how the zip was tested")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/README-windows.txt ${CMAKE_BINARY_DIR}/README.txt @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/README.txt DESTINATION . COMPONENT development)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL runtime development tools)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  # Depends of the packages that hold programs come from what they link (dpkg-shlibdeps): ZeroMQ,
  # spdlog, fmt, OpenSSL's libcrypto and the C/C++ runtime, at the versions they were built with.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://localhost/libtarnel")
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libtarnel0)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
  # A shlibs file for packages built against it; CPack adds the ldconfig calls on install/removal.
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libtarnel-dev)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libtarnel0 (= ${PROJECT_VERSION})")
  set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME tarnel-tools)
  set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
endif()

include(CPack)
