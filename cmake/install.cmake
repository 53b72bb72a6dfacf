# Install rules: a tree a user runs from. bin/cadhost, and in lib/vantril/ its shared libraries
# (private to the programs: nothing else links them) with the module and its menu and help, where
# the module finds them beside its own file.
# Each rule names a target only once it exists, so the tree configures while parts are landing.
set(VANTRIL_INSTALL_LIBDIR lib/vantril)
set(VANTRIL_INSTALL_MODULEDIR lib/vantril)

foreach(program IN ITEMS cadhost cadbatch cadbatch-worker)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION bin)
  endif()
endforeach()
# The manual pages and bash completions made from the option tables (cadhost/manual), for the
# programs this build has.
# The window's are in the window's package (component gui).
foreach(program IN ITEMS cadhost cadhost-gui cadbatch)
  if(TARGET ${program} AND TARGET cadhost_manual)
    set(component vantril)
    if(program STREQUAL "cadhost-gui")
      set(component gui)
    endif()
    install(FILES ${VANTRIL_MANUAL_DIR}/man1/${program}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
            COMPONENT ${component})
    install(FILES ${VANTRIL_MANUAL_DIR}/completions/${program}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT ${component})
  endif()
endforeach()
# The window, a package of its own so that a server gets the rest without Qt: the program, a
# desktop entry that opens DXF drawings, its icon and its AppStream metadata.
if(TARGET cadhost-gui)
  install(TARGETS cadhost-gui RUNTIME DESTINATION bin COMPONENT gui)
  install(FILES ${PROJECT_SOURCE_DIR}/cadhost/gui/cadhost-gui.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT gui)
  install(FILES ${PROJECT_SOURCE_DIR}/cadhost/gui/cadhost-gui.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT gui)
  install(FILES ${PROJECT_SOURCE_DIR}/cadhost/gui/cadhost-gui.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps COMPONENT gui)
  configure_file(${PROJECT_SOURCE_DIR}/cadhost/gui/cadhost-gui.metainfo.xml
                 ${CMAKE_BINARY_DIR}/org.vantril.cadhostgui.metainfo.xml @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/org.vantril.cadhostgui.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT gui)
endif()
foreach(library IN ITEMS cadhost_runtime vantril_files vantril_mfc vantril_nurbs_hooks vantril_text
                        vantril_threads vantril_userbreak TVOGUI80U MoskLib80U)
  if(TARGET ${library})
    install(TARGETS ${library} LIBRARY DESTINATION ${VANTRIL_INSTALL_LIBDIR})
  endif()
endforeach()
# The DWG reader beside the runtime library, where the runtime looks for it, with the npm package
# that scripts/setup.sh installed (absent when it was not: DWG drawings then say how to install it).
# A package of its own (component dwg, GPL-3.0 as LibreDWG is, needing Node.js).
install(FILES ${PROJECT_SOURCE_DIR}/cadhost/dwg/dwg_reader.mjs ${PROJECT_SOURCE_DIR}/cadhost/dwg/package.json
        DESTINATION ${VANTRIL_INSTALL_LIBDIR}/cadhost-dwg COMPONENT dwg)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/cadhost/dwg/node_modules DESTINATION ${VANTRIL_INSTALL_LIBDIR}/cadhost-dwg
        OPTIONAL COMPONENT dwg)
if(TARGET vantril_module)
  install(TARGETS vantril_module LIBRARY DESTINATION ${VANTRIL_INSTALL_MODULEDIR})
endif()
install(FILES ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/Vantril.mnu DESTINATION ${VANTRIL_INSTALL_MODULEDIR})
# Absent when chmcmd was not found at build time.
install(FILES ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/Vantril_Bricscad.chm
        DESTINATION ${VANTRIL_INSTALL_MODULEDIR} OPTIONAL)
if(EXISTS ${PROJECT_SOURCE_DIR}/samples/sample.dxf)
  install(FILES ${PROJECT_SOURCE_DIR}/samples/sample.dxf DESTINATION share/vantril/samples)
endif()
# A commented start-up script to copy to $XDG_CONFIG_HOME/cadhost/startup.scr. Its LOAD line names
# the module where this install puts it: the prefix is the one of `cmake --install --prefix`, known
# only when installing.
set(vantril_startup_source ${PROJECT_SOURCE_DIR}/cadhost/shell/startup-example.scr)
# Staged in a folder of its own for each destination, so that installs running at once (the
# install test beside cpack's) do not write each other's.
install(CODE "
  file(READ \"${vantril_startup_source}\" text)
  string(REPLACE \"@MODULE_DIR@\" \"\${CMAKE_INSTALL_PREFIX}/${VANTRIL_INSTALL_MODULEDIR}\" text \"\${text}\")
  string(MD5 destination \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  set(staged \"${CMAKE_BINARY_DIR}/install-staging/\${destination}/startup.scr\")
  file(WRITE \"\${staged}\" \"\${text}\")
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/share/cadhost\" TYPE FILE FILES \"\${staged}\")
")
