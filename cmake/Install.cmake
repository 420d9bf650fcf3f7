# Installation: the program folder holds the executables with their installation files
# (Samples, the hand pointer, the drag icon, an optional skin), as in the build tree's bin/.
# Launchers in bin/ link to it; a desktop entry and icons put it in the desktop's menu.
set(TONALITH_PROGRAM_DIR "lib/tonalith")
option(TONALITH_INSTALL_SKIN "Install the example skin, which the window then applies" OFF)

install(TARGETS tonalith tonalith-speak RUNTIME DESTINATION ${TONALITH_PROGRAM_DIR})
if(TARGET tonalith-cli)
  install(TARGETS tonalith-cli RUNTIME DESTINATION ${TONALITH_PROGRAM_DIR})
endif()
install(DIRECTORY samples/ DESTINATION ${TONALITH_PROGRAM_DIR}/Samples PATTERN ".keep" EXCLUDE)
install(DIRECTORY data/program/ DESTINATION ${TONALITH_PROGRAM_DIR} PATTERN ".keep" EXCLUDE)
if(TONALITH_INSTALL_SKIN)
  install(FILES data/skin/o.cjs DESTINATION ${TONALITH_PROGRAM_DIR}/x)
endif()

foreach(program tonalith tonalith-cli)
  install(CODE "
    set(bindir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(MAKE_DIRECTORY \"\${bindir}\")
    if(EXISTS \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${TONALITH_PROGRAM_DIR}/${program}\")
      file(RELATIVE_PATH target \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\"
           \"\${CMAKE_INSTALL_PREFIX}/${TONALITH_PROGRAM_DIR}/${program}\")
      file(REMOVE \"\${bindir}/${program}\")
      file(CREATE_LINK \"\${target}\" \"\${bindir}/${program}\" SYMBOLIC)
      message(STATUS \"Installing: \${bindir}/${program} -> \${target}\")
    endif()")
endforeach()

# The desktop entry starts the launcher where it is installed, so its path is known only at
# install time (`cmake --install build --prefix ~/.local`, or a package's /usr), not when the
# build was configured. DESTDIR stages files and stays out of the entry.
install(CODE "
  set(bindir \"${CMAKE_INSTALL_BINDIR}\")
  if(NOT IS_ABSOLUTE \"\${bindir}\")
    set(bindir \"\${CMAKE_INSTALL_PREFIX}/\${bindir}\")
  endif()
  set(TONALITH_LAUNCHER \"\${bindir}/tonalith\")
  set(entry \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/tonalith.desktop\")
  configure_file(\"${CMAKE_SOURCE_DIR}/data/tonalith.desktop.in\" \"\${entry}\" @ONLY)
  message(STATUS \"Installing: \${entry} (starts \${TONALITH_LAUNCHER})\")")
install(FILES data/tonalith.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        RENAME example.quilvara.tonalith.metainfo.xml)
install(FILES docs/man/tonalith.1 docs/man/tonalith-cli.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES data/icons/tonalith-256.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps
        RENAME tonalith.png)
install(FILES data/icons/tonalith-48.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps
        RENAME tonalith.png)

# A Debian package of the installed files: `cpack -G DEB` in the build folder. The libraries
# it links come from dpkg-shlibdeps; the programs and plugins it starts or loads by name are
# listed by hand.
set(CPACK_PACKAGE_NAME tonalith)
set(CPACK_PACKAGE_VENDOR "Quilvara")
set(CPACK_PACKAGE_CONTACT "Quilvara <${TONALITH_SUPPORT_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Turn spreadsheet workbooks into spoken MP3 files")
set(CPACK_PACKAGE_DESCRIPTION "Tonalith reads every sheet of a workbook (Excel, OpenDocument, \
XML Spreadsheet or CSV) aloud with an eSpeak NG or Flite voice and keeps it as one MP3 file \
with a chapter for each sheet. A window and a command-line tool, tonalith-cli.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# lame encodes every part; the Qt plugins draw the window (xcb) and its icons (SVG); the
# eSpeak NG data holds its voices; xdg-open shows a finished folder.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "lame, qt6-qpa-plugins, libqt6svg6, espeak-ng-data")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_GENERATOR DEB)
include(CPack)
