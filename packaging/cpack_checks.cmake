# Read by cpack (CPACK_PROJECT_CONFIG_FILE) before it makes a package.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_DEBIAN_PACKAGE_SHLIBDEPS)
  find_program(SENTRIK_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(NOT SENTRIK_DPKG_SHLIBDEPS)
    message(FATAL_ERROR "dpkg-shlibdeps is missing (install dpkg-dev): without it the "
                        "package would depend on none of the libraries sentrik needs")
  endif()

  # The libraries the program loads only when needed (dlopen) are among none
  # it needs at start, where CPack's dpkg-shlibdeps looks: each has a probe
  # linked with it alone (src/host/process/loaded_library_probe.cpp), whose
  # dependency goes into the field named beside it.
  set(probe_dir "${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/loaded-libraries")
  file(MAKE_DIRECTORY "${probe_dir}/debian")
  file(WRITE "${probe_dir}/debian/control" "")  # dpkg-shlibdeps wants one
  foreach(entry IN LISTS CPACK_SENTRIK_LOADED_LIBRARIES)
    string(REGEX MATCH "^([A-Za-z]+)=(.*)$" matched "${entry}")
    set(field ${CMAKE_MATCH_1})
    set(probe ${CMAKE_MATCH_2})
    execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${SENTRIK_DPKG_SHLIBDEPS} -O "${probe}"
                    WORKING_DIRECTORY "${probe_dir}" RESULT_VARIABLE status
                    OUTPUT_VARIABLE found ERROR_VARIABLE said OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT status EQUAL 0 OR NOT found MATCHES "shlibs:Depends=([^\n]+)")
      message(FATAL_ERROR "dpkg-shlibdeps found no package for ${probe}: ${said}")
    endif()
    string(TOUPPER ${field} upper)
    if(CPACK_DEBIAN_PACKAGE_${upper})
      set(CPACK_DEBIAN_PACKAGE_${upper} "${CPACK_DEBIAN_PACKAGE_${upper}}, ${CMAKE_MATCH_1}")
    else()
      set(CPACK_DEBIAN_PACKAGE_${upper} "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  file(REMOVE_RECURSE "${probe_dir}")
endif()
