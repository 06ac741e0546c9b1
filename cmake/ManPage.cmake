# SPDX-License-Identifier: GPL-3.0-or-later
# The manual page of jumelix-cli, made at build time from what the program itself prints for
# --help and --version: an option the program takes cannot be missing from its page. The page
# is written in French (its section titles too) and installed compressed, as Debian keeps
# manual pages. Without help2man the page is left out, not the build.
find_program(HELP2MAN_PROGRAM help2man)
if(NOT HELP2MAN_PROGRAM)
  message(STATUS "help2man not found: the manual page of jumelix-cli is not made "
                 "(Debian package help2man)")
  return()
endif()
include(GNUInstallDirs)
find_program(GZIP_PROGRAM gzip REQUIRED)

set(JUMELIX_CLI_MAN_PAGE ${CMAKE_BINARY_DIR}/man/jumelix-cli.1)
# What --help does not say: the program in a few lines, its exit statuses, the window's page.
set(JUMELIX_CLI_MAN_EXTRA ${CMAKE_SOURCE_DIR}/cli/jumelix-cli.h2m)
add_custom_command(OUTPUT ${JUMELIX_CLI_MAN_PAGE} ${JUMELIX_CLI_MAN_PAGE}.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
  COMMAND ${HELP2MAN_PROGRAM} --no-info --locale=fr_FR.UTF-8 --section=1
          "--name=lire, trier et fusionner des tables de personnes en ligne de commande"
          --include=${JUMELIX_CLI_MAN_EXTRA} --output=${JUMELIX_CLI_MAN_PAGE} $<TARGET_FILE:jumelix-cli>
  COMMAND ${GZIP_PROGRAM} -9 -n -c ${JUMELIX_CLI_MAN_PAGE} > ${JUMELIX_CLI_MAN_PAGE}.gz
  DEPENDS jumelix-cli ${JUMELIX_CLI_MAN_EXTRA}
  COMMENT "Manual page of jumelix-cli from its --help"
  VERBATIM)
add_custom_target(jumelix-cli-man ALL DEPENDS ${JUMELIX_CLI_MAN_PAGE}.gz)
install(FILES ${JUMELIX_CLI_MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
