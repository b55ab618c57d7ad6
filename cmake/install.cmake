# The install target (GNUInstallDirs) and the Debian package made from it by
# CPack (scripts/package). The desktop entry, the icons and the AppStream
# metadata are all named by the identifier: the desktop ties the window,
# whose class and app id are the identifier, to the entry of that name.
install(TARGETS tavro-books RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(tavro_data ${CMAKE_BINARY_DIR}/data)
# Who answers for the package: the maker's packaging address, not a person's.
set(tavro_maker "Norvane Labs")
set(TAVRO_PACKAGE_CONTACT "${tavro_maker} <packages@tavro.invalid>")
# The time the package stands for: SOURCE_DATE_EPOCH when a packager sets it,
# else the last commit's (or, outside a git checkout, the time of
# configuring). The release date, the changelog and the times of the files in
# the package all come from it, so every package made from the same sources
# is byte-equal (reproducible builds, as Debian checks them).
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(tavro_source_date "$ENV{SOURCE_DATE_EPOCH}")
else()
  execute_process(COMMAND git -C ${CMAKE_SOURCE_DIR} log -1 --format=%ct
    OUTPUT_VARIABLE tavro_source_date OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE tavro_git_status ERROR_QUIET)
  if(NOT tavro_git_status EQUAL 0 OR NOT tavro_source_date MATCHES "^[0-9]+$")
    string(TIMESTAMP tavro_source_date "%s" UTC)
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${tavro_source_date}")
endif()
string(TIMESTAMP tavro_release_date "%Y-%m-%d" UTC)
string(TIMESTAMP tavro_release_year "%Y" UTC)
# The changelog's time is that day's start: configuring again the same day
# gives the same package.
string(TIMESTAMP tavro_release_time "%a, %d %b %Y 00:00:00 +0000" UTC)
configure_file(${CMAKE_SOURCE_DIR}/data/desktop-entry.desktop.in ${tavro_data}/${TAVRO_IDENTIFIER}.desktop @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/data/metainfo.xml.in ${tavro_data}/${TAVRO_IDENTIFIER}.metainfo.xml @ONLY)
install(FILES ${tavro_data}/${TAVRO_IDENTIFIER}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${tavro_data}/${TAVRO_IDENTIFIER}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# icons/: file name, then the size it has in pixels. 48 is the icon theme's
# minimum size: every desktop finds that one.
foreach(icon "32x32.png;32" "48x48.png;48" "128x128.png;128" "128x128@2x.png;256" "icon.png;512")
  list(GET icon 0 file)
  list(GET icon 1 size)
  install(FILES ${CMAKE_SOURCE_DIR}/icons/${file} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME ${TAVRO_IDENTIFIER}.png)
endforeach()

# The package's documents, where Debian's policy puts them: the copyright
# (the program's notice and the third-party notices of this build, in the
# machine-readable form) and the changelog, compressed without a name or a
# time in it so that the same sources give the same package.
set(tavro_doc ${tavro_data}/doc)
configure_file(${CMAKE_SOURCE_DIR}/data/changelog.in ${tavro_doc}/changelog @ONLY)
add_custom_command(OUTPUT ${tavro_doc}/copyright
  COMMAND ${TAVRO_PYTHON} ${CMAKE_SOURCE_DIR}/tools/debian_copyright.py ${tavro_doc}/copyright
    ${TAVRO_PAGE_DIR}/THIRD-PARTY-NOTICES.txt ${TAVRO_PRODUCT_NAME} ${tavro_maker} ${TAVRO_PACKAGE_CONTACT}
    ${tavro_release_year}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/debian_copyright.py ${TAVRO_PAGE_DIR}/THIRD-PARTY-NOTICES.txt
  COMMENT "Writing the package's copyright file"
  VERBATIM)
add_custom_command(OUTPUT ${tavro_doc}/changelog.gz
  COMMAND gzip -9nkf ${tavro_doc}/changelog
  DEPENDS ${tavro_doc}/changelog
  COMMENT "Compressing the package's changelog"
  VERBATIM)
add_custom_target(package_docs DEPENDS ${tavro_doc}/copyright ${tavro_doc}/changelog.gz)
add_dependencies(package_docs page_assets)
# Built with the program, so that installing after building it alone finds them.
add_dependencies(tavro-books package_docs)
install(FILES ${tavro_doc}/copyright ${tavro_doc}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tavro-books)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavro-books)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR ${tavro_maker})
set(CPACK_PACKAGE_CONTACT ${TAVRO_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${TAVRO_PRODUCT_NAME} - audiobook player")
# One line of the control file each (at most 80 characters there).
set(CPACK_PACKAGE_DESCRIPTION "Plays audiobooks from your folders, keeps your place in every book,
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
# CPack runs later, maybe without the variable: it gets the same time.
set(tavro_cpack_config ${CMAKE_BINARY_DIR}/cpack_project_config.cmake)
file(WRITE ${tavro_cpack_config} "if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})\n  set(ENV{SOURCE_DATE_EPOCH} ${tavro_source_date})\nendif()\n")
set(CPACK_PROJECT_CONFIG_FILE ${tavro_cpack_config})
include(CPack)
