# Run by cmake --install: the units that lock the machine before it sleeps
# and whenever logind locks a session (left disabled: `systemctl enable`
# turns each on). Their ExecStart names the program where this install puts
# it, so they are written now, for the prefix of this install, not the one
# configured.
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
  message(WARNING "the systemd units are not installed: systemd cannot run ${program}")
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
foreach(template IN LISTS SENTRIK_UNIT_TEMPLATES)
  get_filename_component(name "${template}" NAME_WLE)
  set(unit "${SENTRIK_UNIT_SCRATCH}/${staging}/${name}")
  configure_file("${template}" "${unit}" @ONLY)
  file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/lib/systemd/system" TYPE FILE
       PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ FILES "${unit}")
endforeach()
file(REMOVE_RECURSE "${SENTRIK_UNIT_SCRATCH}/${staging}")
