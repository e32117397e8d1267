# Run by cmake --install: puts the PAM service of sentrik --account in place.
# PAM reads /etc/pam.d only, and a packager stages a whole root: a prefix of
# /usr or /usr/local puts the file in /etc/pam.d, a staged one (R/usr,
# R/usr/local) in R/etc/pam.d, and any other prefix P in P/etc/pam.d, for
# whoever installs there to link.
string(REGEX REPLACE "/usr(/local)?/*$" "" sentrik_root "${CMAKE_INSTALL_PREFIX}")
if(sentrik_root STREQUAL CMAKE_INSTALL_PREFIX)
  set(sentrik_pam_dir "${CMAKE_INSTALL_PREFIX}/etc/pam.d")
else()
  set(sentrik_pam_dir "${sentrik_root}/etc/pam.d")
endif()
file(INSTALL DESTINATION "${sentrik_pam_dir}" TYPE FILE
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
     FILES "${SENTRIK_PAM_FILE}")
