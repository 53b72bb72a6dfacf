# The Debian packages, made by `cpack -G DEB` in the build folder:
#   vantril      the terminal host, cadbatch and its worker, the module with its menu and help, the
#                shared libraries, manual pages and completions (what a server needs; no Qt)
#   vantril-gui  cadhost-gui with its desktop entry, icons and AppStream metadata (Qt)
#   vantril-dwg  the DWG reader: its Node.js program and LibreDWG compiled to WebAssembly (GPL-3.0;
#                needs Node.js 20 or newer), which the host runs as a process of its own
# Dependencies on Debian's libraries are computed from the binaries by dpkg-shlibdeps. Installed
# under /usr, the programs find their libraries through their run path ($ORIGIN/../lib/vantril).
set(CPACK_PACKAGE_NAME vantril)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Vantril developers")
set(CPACK_PACKAGE_CONTACT "The Vantril developers <vantril@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "CAD host that exports DXF meshes to Wavefront OBJ")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL vantril)
# The DWG reader's package only with LibreDWG's npm package, which scripts/setup.sh installs.
if(EXISTS ${PROJECT_SOURCE_DIR}/cadhost/dwg/node_modules/@mlightcad/libredwg-web/package.json)
  list(APPEND CPACK_COMPONENTS_ALL dwg)
else()
  message(STATUS "cadhost/dwg/node_modules not installed: cpack makes no vantril-dwg package")
endif()
if(TARGET cadhost-gui)
  list(APPEND CPACK_COMPONENTS_ALL gui)
endif()

# Debian's copyright file of each package: the licence and the notices.
foreach(component IN ITEMS vantril gui)
  set(package vantril)
  if(component STREQUAL "gui")
    set(package vantril-gui)
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package}
          RENAME copyright COMPONENT ${component})
  install(FILES ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES.md
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/cmake/vantril-dwg.copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vantril-dwg RENAME copyright COMPONENT dwg)
install(FILES ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vantril-dwg COMPONENT dwg)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Our own shared libraries, which dpkg-shlibdeps finds here and knows to be in the package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
# Small packages: fast to make in the tests, as xz would not be.
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)

set(CPACK_DEBIAN_VANTRIL_PACKAGE_NAME vantril)
set(CPACK_DEBIAN_VANTRIL_DESCRIPTION
    "CAD host that exports DXF meshes to Wavefront OBJ\n"
    "cadhost opens DXF drawings on a command line and runs CAD modules on them; the Vantril\n"
    "module exports 3D faces, 2D solids, polyface and polygon meshes to Wavefront OBJ files.\n"
    "cadbatch exports whole folders of drawings, each in a host process of its own.")
# The help is a CHM file, opened with xdg-open: any CHM viewer serves.
set(CPACK_DEBIAN_VANTRIL_PACKAGE_SUGGESTS "xchm | kchmviewer | okular")
set(CPACK_DEBIAN_VANTRIL_PACKAGE_RECOMMENDS "vantril-gui, vantril-dwg")

set(CPACK_DEBIAN_GUI_PACKAGE_NAME vantril-gui)
set(CPACK_DEBIAN_GUI_PACKAGE_DEPENDS "vantril (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_GUI_DESCRIPTION
    "CAD host in a window, for the Vantril OBJ export\n"
    "cadhost-gui is the CAD host of the vantril package in a Qt window: a 3D view of the\n"
    "drawing, the modules' menus in the menu bar, a command window and real dialogs.")

set(CPACK_DEBIAN_DWG_PACKAGE_NAME vantril-dwg)
set(CPACK_DEBIAN_DWG_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_DWG_PACKAGE_DEPENDS "vantril (= ${PROJECT_VERSION}), nodejs (>= 20)")
set(CPACK_DEBIAN_DWG_DESCRIPTION
    "DWG drawings for the Vantril CAD host
"
    "The DWG reader that cadhost, cadhost-gui and cadbatch run to open DWG drawings: a Node.js
"
    "program with LibreDWG compiled to WebAssembly, in a process of its own.")

include(CPack)
