# The files that ship beside the module: the menu Vantril.mnu and the help Vantril_Bricscad.chm,
# compiled from module/help/ with chmcmd (Debian package fp-utils).
set(VANTRIL_MODULE_FILES_DIR ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})

configure_file(${CMAKE_CURRENT_SOURCE_DIR}/Vantril.mnu ${VANTRIL_MODULE_FILES_DIR}/Vantril.mnu COPYONLY)

set(vantril_help_sources
  Vantril_Bricscad.hhp toc.hhc index.hhk style.css
  index.html selecting.html options.html obj-file.html troubleshooting.html commands.html)
list(TRANSFORM vantril_help_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/help/ OUTPUT_VARIABLE vantril_help_inputs)
# The pictures of the menu and the options dialog, taken from the real window by
# scripts/screenshots.sh.
list(APPEND vantril_help_inputs ${PROJECT_SOURCE_DIR}/docs/images/cadhost-gui-menu.png
     ${PROJECT_SOURCE_DIR}/docs/images/cadhost-gui-options.png)
set(VANTRIL_HELP_FILE ${VANTRIL_MODULE_FILES_DIR}/Vantril_Bricscad.chm)

find_program(VANTRIL_CHMCMD chmcmd DOC "CHM compiler from Debian's fp-utils")
if(VANTRIL_CHMCMD)
  set(staging ${CMAKE_CURRENT_BINARY_DIR}/help)
  add_custom_command(
    OUTPUT ${VANTRIL_HELP_FILE}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${staging}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${staging}
    COMMAND ${CMAKE_COMMAND} -E copy ${vantril_help_inputs} ${staging}
    COMMAND ${CMAKE_COMMAND} -E chdir ${staging} ${CMAKE_COMMAND} -DCHMCMD=${VANTRIL_CHMCMD}
            -DPROJECT_FILE=Vantril_Bricscad.hhp -P ${CMAKE_CURRENT_SOURCE_DIR}/compile_help.cmake
    COMMAND ${CMAKE_COMMAND} -E copy ${staging}/Vantril_Bricscad.chm ${VANTRIL_HELP_FILE}
    DEPENDS ${vantril_help_inputs} ${CMAKE_CURRENT_SOURCE_DIR}/compile_help.cmake
    COMMENT "Compiling the help file Vantril_Bricscad.chm"
    VERBATIM)
  add_custom_target(vantril_help ALL DEPENDS ${VANTRIL_HELP_FILE})
else()
  message(STATUS "chmcmd not found (install fp-utils): the help file Vantril_Bricscad.chm will not be built")
  add_custom_target(vantril_help ALL
    COMMAND ${CMAKE_COMMAND} -E echo "note: chmcmd not found (install fp-utils): the help file Vantril_Bricscad.chm was not built"
    VERBATIM)
endif()
