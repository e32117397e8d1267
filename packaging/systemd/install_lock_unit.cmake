# Run by cmake --install: the unit that locks the machine before it sleeps
# (left disabled: `systemctl enable sentrik-lock.service` turns it on). Its
# ExecStart names the program where this install puts it, so the unit is
# written now, for the prefix of this install, not the one configured.
# systemd reads units from /usr/lib/systemd/system and
# /usr/local/lib/systemd/system, so the prefixes /usr and /usr/local (and a
# staged R/usr) need nothing more; under any other prefix P the unit lands
# in P/lib/systemd/system, for whoever installs there to link.
if(IS_ABSOLUTE "${SENTRIK_BINDIR}")
  set(program "${SENTRIK_BINDIR}/sentrik")
else()
  set(program "${CMAKE_INSTALL_PREFIX}/${SENTRIK_BINDIR}/sentrik")
endif()
# systemd runs no program whose name holds quotes or backslashes; in a unit,
# % starts a specifier, and a name with blanks is quoted.
if(program MATCHES "[\"'\\\\]")
  message(WARNING "sentrik-lock.service is not installed: systemd cannot run ${program}")
  return()
endif()
string(REPLACE "%" "%%" program "${program}")
if(program MATCHES " ")
  set(program "\"${program}\"")
endif()
set(SENTRIK_PROGRAM "${program}")
# Named by the staged root, so that two installs at once (cpack's and one by
# hand) never write the same file.
string(MD5 staging "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(unit "${SENTRIK_UNIT_SCRATCH}/${staging}/sentrik-lock.service")
configure_file("${SENTRIK_UNIT_TEMPLATE}" "${unit}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/lib/systemd/system" TYPE FILE
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ FILES "${unit}")
file(REMOVE_RECURSE "${SENTRIK_UNIT_SCRATCH}/${staging}")
