# Release packages made by CPack from the install rules (scripts/package):
#   Debian: libtarnel0 (the shared library; the name follows its SONAME, libtarnel.so.0),
#           libtarnel-dev (headers, link name, CMake package, pkg-config file),
#           tarnel-tools (tarnel-logcat, tarnel-counterpart);
#   Windows: one zip with tarnel.dll, its import libraries and export list, the headers, the CMake
#           package, the pkg-config file, tarnel-logcat.exe, tarnel-counterpart.exe and a README.
# The maintainer the packages name; a real address replaces this placeholder (example.org is
# reserved for that) wherever the packages are published.
set(TARNEL_PACKAGE_CONTACT "libtarnel developers <libtarnel@example.org>" CACHE STRING
    "Maintainer named in the release packages")
option(TARNEL_DEBIAN_PACKAGE "Install the Debian package's documents and manual pages (scripts/package)" OFF)

set(CPACK_PACKAGE_NAME tarnel)
set(CPACK_PACKAGE_VENDOR libtarnel)
set(CPACK_PACKAGE_CONTACT "${TARNEL_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
# One synopsis per package, then the extended description; CPack indents each further line.
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
    "strategy-server client library for trading front ends
libtarnel is the library a trading front end loads to work with a remote
strategy server over ZeroMQ: encrypted requests, answers and pushes delivered
to callbacks, and an encrypted rotating run log.")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "strategy-server client library - development files
Headers (C99, and a header-only C++17 layer), the link name, a CMake package
(tarnel::tarnel) and a pkg-config file (tarnel) for building front ends
against libtarnel.")
set(TARNEL_tarnel-logcat_SUMMARY "print and follow libtarnel run logs in the clear")
set(TARNEL_tarnel-counterpart_SUMMARY "local strategy-server counterpart for libtarnel front ends")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION
    "run-log reader and strategy-server counterpart for libtarnel
tarnel-logcat reads and follows the encrypted run log; tarnel-counterpart is a
local strategy-server counterpart for front-end development on 127.0.0.1.")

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
  # The licences of what the DLL and the programs link in, as name=file pairs (scripts/package
  # names the Debian copyright files of the sources it built them from and of the MinGW-w64
  # runtime); each lands in licenses/ and the README says so.
  set(TARNEL_THIRD_PARTY_NOTICES "" CACHE STRING "name=file pairs: licences of what is linked in")
  set(names)
  foreach(pair IN LISTS TARNEL_THIRD_PARTY_NOTICES)
    if(NOT pair MATCHES "^([^=]+)=(.+)$")
      message(FATAL_ERROR "TARNEL_THIRD_PARTY_NOTICES: '${pair}' is no name=file pair")
    elseif(NOT EXISTS "${CMAKE_MATCH_2}")
      message(FATAL_ERROR "TARNEL_THIRD_PARTY_NOTICES: ${CMAKE_MATCH_2} does not exist")
    endif()
    install(FILES ${CMAKE_MATCH_2} DESTINATION licenses RENAME ${CMAKE_MATCH_1}.txt COMPONENT runtime)
    list(APPEND names ${CMAKE_MATCH_1})
  endforeach()
  set(TARNEL_NOTICES "")
  if(names)
    list(JOIN names ", " names)
    set(TARNEL_NOTICES "The licences of what the DLL and the programs link in (${names}) are in licenses\\.")
  endif()
  unset(names)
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
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # The library and its development files can be installed for several architectures side by
  # side, and the tools serve any. This CMake's CPack has no Multi-Arch setting: the field follows
  # Section on a line of its own.
  set(multiarch "\nMulti-Arch: ")
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libtarnel0)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION "libs${multiarch}same")
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libtarnel-dev)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION "libdevel${multiarch}same")
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libtarnel0 (= ${PROJECT_VERSION})")
  set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME tarnel-tools)
  set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION "utils${multiarch}foreign")

  # libtarnel0's control files: the symbols file (debian/), a shlibs file for tools that still
  # read one, and ldconfig through its trigger. Its Depends are computed in cpack-project.cmake.
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack-project.cmake)
  set(CPACK_TARNEL_LIBRARY ${CMAKE_BINARY_DIR}/libtarnel.so.${PROJECT_VERSION})
  set(control ${CMAKE_BINARY_DIR}/debian/libtarnel0)
  file(MAKE_DIRECTORY ${control})
  configure_file(${PROJECT_SOURCE_DIR}/debian/libtarnel0.symbols ${control}/symbols COPYONLY)
  configure_file(${PROJECT_SOURCE_DIR}/debian/libtarnel0.triggers ${control}/triggers COPYONLY)
  file(WRITE ${control}/shlibs "libtarnel 0 libtarnel0 (>= ${PROJECT_VERSION})\n")
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA "${control}/symbols;${control}/shlibs;${control}/triggers")
  unset(control)

  if(TARNEL_DEBIAN_PACKAGE)
    # The changelog's newest entry is the version being packaged.
    file(STRINGS ${PROJECT_SOURCE_DIR}/debian/changelog newest LIMIT_COUNT 1)
    if(NOT newest MATCHES "^tarnel \\(${PROJECT_VERSION}\\) ")
      message(FATAL_ERROR "debian/changelog starts with '${newest}': it needs an entry for ${PROJECT_VERSION}")
    endif()
    # Each package's copyright and changelog (compressed as Debian wants it, without a time stamp).
    execute_process(COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/debian/changelog
                    OUTPUT_FILE ${CMAKE_BINARY_DIR}/debian/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/debian/changelog)
    foreach(pair runtime:libtarnel0 development:libtarnel-dev tools:tarnel-tools)
      string(REPLACE ":" ";" pair ${pair})
      list(GET pair 0 component)
      list(GET pair 1 package)
      install(FILES ${PROJECT_SOURCE_DIR}/debian/copyright ${CMAKE_BINARY_DIR}/debian/changelog.gz
              DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
    endforeach()
    # The tools' manual pages, made from their --help.
    set(pages)
    foreach(tool tarnel-logcat tarnel-counterpart)
      set(page ${CMAKE_BINARY_DIR}/debian/${tool}.1)
      add_custom_command(OUTPUT ${page}.gz
        COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${tool}> -DNAME=${tool}
                "-DSUMMARY=${TARNEL_${tool}_SUMMARY}" -DVERSION=${PROJECT_VERSION} -DOUT=${page}
                -P ${PROJECT_SOURCE_DIR}/cmake/manpage.cmake
        COMMAND gzip -9nf ${page}
        DEPENDS ${tool} ${PROJECT_SOURCE_DIR}/cmake/manpage.cmake VERBATIM)
      list(APPEND pages ${page}.gz)
    endforeach()
    add_custom_target(tarnel_manpages ALL DEPENDS ${pages})
    install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
  endif()
endif()

include(CPack)
