# Read by cpack (CPACK_PROJECT_CONFIG_FILE) before it makes a package.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_DEBIAN_PACKAGE_SHLIBDEPS)
  find_program(SENTRIK_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(NOT SENTRIK_DPKG_SHLIBDEPS)
    message(FATAL_ERROR "dpkg-shlibdeps is missing (install dpkg-dev): without it the "
                        "package would depend on none of the libraries sentrik needs")
  endif()
endif()
