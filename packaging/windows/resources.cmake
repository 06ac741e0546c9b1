# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows executables carry the project's icon (made from its SVG) and their version.
find_program(JUMELIX_CONVERT convert REQUIRED)
set(JUMELIX_ICO ${CMAKE_CURRENT_BINARY_DIR}/jumelix.ico)
add_custom_command(OUTPUT ${JUMELIX_ICO}
  COMMAND ${JUMELIX_CONVERT} -background none -density 384
          ${CMAKE_SOURCE_DIR}/packaging/fr.jumelix.Jumelix.svg -resize 256x256
          -define icon:auto-resize=256,64,48,32,16 ${JUMELIX_ICO}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/fr.jumelix.Jumelix.svg
  VERBATIM)
add_custom_target(jumelix_icon DEPENDS ${JUMELIX_ICO})

# jumelix_windows_resources(<target> <description>)
function(jumelix_windows_resources target description)
  set(JUMELIX_RC_DESCRIPTION "${description}")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/jumelix.rc.in ${rc} @ONLY)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${JUMELIX_ICO})
  target_sources(${target} PRIVATE ${rc})
  add_dependencies(${target} jumelix_icon)
endfunction()
