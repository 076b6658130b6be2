# Run by `cmake --install` (and CPack): fills the desktop entry and manual page templates with the
# prefix being installed to, and installs them. The install rule sets bandroll_templates,
# bandroll_out, PROJECT_VERSION, bandroll_datadir and bandroll_mandir first.
if(IS_ABSOLUTE "${bandroll_datadir}")
  set(datadir "${bandroll_datadir}")
else()
  set(datadir "${CMAKE_INSTALL_PREFIX}/${bandroll_datadir}")
endif()
if(IS_ABSOLUTE "${bandroll_mandir}")
  set(mandir "${bandroll_mandir}")
else()
  set(mandir "${CMAKE_INSTALL_PREFIX}/${bandroll_mandir}")
endif()

# A desktop entry's string values escape backslashes; the manual page shows it as text, where
# roff wants \e for one.
set(BANDROLL_PICTURE_DIR "${datadir}/bandroll")
string(REPLACE "\\" "\\\\" BANDROLL_PICTURE_DIR "${BANDROLL_PICTURE_DIR}")
configure_file("${bandroll_templates}/bandroll.desktop.in" "${bandroll_out}/bandroll.desktop" @ONLY)
set(BANDROLL_PICTURE_DIR "${datadir}/bandroll")
string(REPLACE "\\" "\\e" BANDROLL_PICTURE_DIR "${BANDROLL_PICTURE_DIR}")
string(REPLACE "-" "\\-" BANDROLL_PICTURE_DIR "${BANDROLL_PICTURE_DIR}")
configure_file("${bandroll_templates}/bandroll.1.in" "${bandroll_out}/bandroll.1" @ONLY)

file(INSTALL "${bandroll_out}/bandroll.desktop" DESTINATION "${datadir}/applications")
file(INSTALL "${bandroll_out}/bandroll.1" DESTINATION "${mandir}/man1")
