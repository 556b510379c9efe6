# Read by cpack for each generator (CPACK_PROJECT_CONFIG_FILE).
#
# libtarnel0 is packaged without CPack's scan of its files: for a library under /usr/lib that scan
# adds postinst and postrm scripts calling ldconfig, which the package's trigger does instead. Its
# Depends come from dpkg-shlibdeps here, as the scan would have computed them.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(_tarnel_work "${CPACK_PACKAGE_DIRECTORY}/shlibdeps")
  file(MAKE_DIRECTORY "${_tarnel_work}/debian")
  file(WRITE "${_tarnel_work}/debian/control" "")
  execute_process(COMMAND dpkg-shlibdeps -O "-e${CPACK_TARNEL_LIBRARY}"
                  WORKING_DIRECTORY "${_tarnel_work}"
                  OUTPUT_VARIABLE _tarnel_depends ERROR_VARIABLE _tarnel_error RESULT_VARIABLE _tarnel_status)
  if(NOT _tarnel_status EQUAL 0 OR NOT _tarnel_depends MATCHES "^shlibs:Depends=")
    message(FATAL_ERROR "dpkg-shlibdeps on ${CPACK_TARNEL_LIBRARY} failed: ${_tarnel_error}")
  endif()
  string(REGEX REPLACE "^shlibs:Depends=([^\n]*).*" "\\1" CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "${_tarnel_depends}")
  file(REMOVE_RECURSE "${_tarnel_work}")
endif()
