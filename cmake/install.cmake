# The install target (GNUInstallDirs) and the Debian package made from it by
# CPack (scripts/package). The desktop entry, the icons and the AppStream
# metadata are all named by the identifier: the desktop ties the window,
# whose class and app id are the identifier, to the entry of that name.
install(TARGETS tavro-books RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(tavro_data ${CMAKE_BINARY_DIR}/data)
# The day of the build, or of SOURCE_DATE_EPOCH when a packager sets it.
string(TIMESTAMP tavro_release_date "%Y-%m-%d" UTC)
configure_file(${CMAKE_SOURCE_DIR}/data/desktop-entry.desktop.in ${tavro_data}/${TAVRO_IDENTIFIER}.desktop @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/data/metainfo.xml.in ${tavro_data}/${TAVRO_IDENTIFIER}.metainfo.xml @ONLY)
install(FILES ${tavro_data}/${TAVRO_IDENTIFIER}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${tavro_data}/${TAVRO_IDENTIFIER}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# icons/: file name, then the size it has in pixels.
foreach(icon "32x32.png;32" "128x128.png;128" "128x128@2x.png;256" "icon.png;512")
  list(GET icon 0 file)
  list(GET icon 1 size)
  install(FILES ${CMAKE_SOURCE_DIR}/icons/${file} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME ${TAVRO_IDENTIFIER}.png)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavro-books)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Norvane Labs")
set(CPACK_PACKAGE_CONTACT "Norvane Labs")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${TAVRO_PRODUCT_NAME} - audiobook player")
set(CPACK_PACKAGE_DESCRIPTION "Plays audiobooks from your folders, keeps your place in every book, \
and shares listening places with TAVRO KEL on your PC.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
# The libraries it links come from dpkg-shlibdeps; the web view decodes the
# audio through GStreamer plugins that nothing links, so they are named.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "gstreamer1.0-plugins-good, gstreamer1.0-plugins-bad, gstreamer1.0-libav")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-core, fonts-noto-cjk, fonts-noto-color-emoji")
include(CPack)
