# The show's data made by the built generator, the icons rendered from it, and the install rules
# (`cmake --install`, which scripts/package stages into a Debian package).
include(GNUInstallDirs)

# A build without the native programs (the browser's) installs nothing from here.
if(NOT TARGET velturna OR NOT TARGET velturna-tool)
  return()
endif()

# The data is generated into build/data once and made again only when the generator's library
# changes (its sources or their flags; it includes nothing from the other layers), not on every
# relink of the tool. It is not part of `all`: the tests, the icons and the install ask for it.
set(VELTURNA_DATA_DIR ${CMAKE_BINARY_DIR}/data)
set(show_data_stamp ${VELTURNA_DATA_DIR}/.complete)
add_custom_command(
  OUTPUT ${show_data_stamp}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${VELTURNA_DATA_DIR}.new
  COMMAND velturna-tool generate ${VELTURNA_DATA_DIR}.new
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${VELTURNA_DATA_DIR}
  COMMAND ${CMAKE_COMMAND} -E rename ${VELTURNA_DATA_DIR}.new ${VELTURNA_DATA_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${show_data_stamp}
  DEPENDS $<TARGET_FILE:velturna_generate>
  COMMENT "Generating the show's data into ${VELTURNA_DATA_DIR}")
add_custom_target(show_data DEPENDS ${show_data_stamp})
add_dependencies(show_data velturna-tool)

# The icon: one frame of the show, drawn square by the offline renderer at each size.
set(VELTURNA_ICON_TICK 4870 CACHE STRING "The show's tick the icon is drawn from")
set(icon_dir ${CMAKE_BINARY_DIR}/generated/icons)
set(icon_files)
foreach(size 256 48)
  set(icon ${icon_dir}/velturna-${size}.png)
  math(EXPR icon_end "${VELTURNA_ICON_TICK} + 1")
  add_custom_command(
    OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${icon_dir}/${size}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}
    COMMAND velturna-tool render --data ${CMAKE_BINARY_DIR} --threads 2 --size ${size}x${size}
            --from ${VELTURNA_ICON_TICK} --to ${icon_end} --fps 20 --out ${icon_dir}/${size}/
    COMMAND ${CMAKE_COMMAND} -E copy ${icon_dir}/${size}/frame000000.png ${icon}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${icon_dir}/${size}
    DEPENDS ${show_data_stamp}
    COMMENT "Drawing the ${size}x${size} icon")
  list(APPEND icon_files ${icon})
endforeach()
add_custom_target(show_icons DEPENDS ${icon_files})
add_dependencies(show_icons show_data)

# Manual pages: one troff source each, beside the program it describes, with the version filled in.
set(man_dir ${CMAKE_BINARY_DIR}/generated/man)
configure_file(${CMAKE_SOURCE_DIR}/shell/velturna.6.in ${man_dir}/velturna.6 @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/tools/velturna-tool.1.in ${man_dir}/velturna-tool.1 @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/dist/velturna.metainfo.xml.in ${CMAKE_BINARY_DIR}/generated/velturna.metainfo.xml @ONLY)

# Everything the install copies that the build makes beyond the programs.
add_custom_target(install_files)
add_dependencies(install_files velturna velturna-tool show_data show_icons)

# `cmake --install` cannot ask for targets: it builds the data and icons itself (nothing to do
# when they are current).
install(CODE "
  execute_process(COMMAND \"${CMAKE_COMMAND}\" --build \"${CMAKE_BINARY_DIR}\" --target install_files
                  RESULT_VARIABLE made)
  if(NOT made EQUAL 0)
    message(FATAL_ERROR \"velturna: making the show's data and icons failed\")
  endif()")
install(TARGETS velturna velturna-tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set(share_dir ${CMAKE_INSTALL_DATADIR}/velturna)
install(DIRECTORY ${VELTURNA_DATA_DIR}/ DESTINATION ${share_dir}/data PATTERN .complete EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/dist/velturna.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/generated/velturna.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        RENAME io.github.velturna.metainfo.xml)
foreach(size 256 48)
  install(FILES ${icon_dir}/velturna-${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME velturna.png)
endforeach()
install(FILES ${man_dir}/velturna.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${man_dir}/velturna-tool.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/dist/velturna-tool.bash-completion DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME velturna-tool)
install(FILES ${CMAKE_SOURCE_DIR}/dist/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velturna)
