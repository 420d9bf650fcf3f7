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

configure_file(data/tonalith.desktop.in ${CMAKE_BINARY_DIR}/tonalith.desktop @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/tonalith.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/icons/tonalith-256.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps
        RENAME tonalith.png)
install(FILES data/icons/tonalith-48.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps
        RENAME tonalith.png)
