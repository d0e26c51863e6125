# What `cmake --install` puts in place (honouring CMAKE_INSTALL_PREFIX and DESTDIR): the
# program, its desktop entry and AppStream metadata, its icon in the hicolor theme and its
# manual page. The program reads nothing from the build tree: its resources are compiled in
# and its fonts are found in QW_FONT_DIR. Another installed part adds its own install() rule
# beside these.

install(TARGETS qwviewer RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The desktop entry is named after the program's AppStream id, as the metadata's launchable.
set(QW_APPSTREAM_ID io.github.qwviewer.qwviewer)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${QW_APPSTREAM_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${QW_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon at the theme's sizes that are whole multiples of its 32 pixels, made at build time
# from the program's own icon.
set(QW_ICON_SIZES 32 64 128 256)
set(QW_ICON_PICTURES)
foreach(size IN LISTS QW_ICON_SIZES)
  set(picture ${CMAKE_BINARY_DIR}/icons/${size}x${size}/qwviewer.png)
  add_custom_command(OUTPUT ${picture}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND qw_icon_png ${CMAKE_SOURCE_DIR}/resources/viewer.ico ${size} ${picture}
    DEPENDS qw_icon_png ${CMAKE_SOURCE_DIR}/resources/viewer.ico
    COMMENT "Drawing the ${size}x${size} icon")
  list(APPEND QW_ICON_PICTURES ${picture})
  install(FILES ${picture} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(qwviewer_icons ALL DEPENDS ${QW_ICON_PICTURES})

configure_file(${CMAKE_SOURCE_DIR}/packaging/qwviewer.1.in ${CMAKE_BINARY_DIR}/qwviewer.1 @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/qwviewer.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
