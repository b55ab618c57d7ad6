# The install target (GNUInstallDirs) and the Debian package made from it by
# CPack (scripts/package). The desktop entry, the icons and the AppStream
# metadata are all named by the identifier: the desktop ties the window,
# whose class and app id are the identifier, to the entry of that name.
# Everything is installed as one component, named after the package: CPack
# installs just it, so that its install writes install_manifest_tavro-books.txt
# and never the install_manifest.txt that `cmake --install` (all components)
# leaves for scripts/uninstall. The install tests install it by name for the
# same reason.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME tavro-books)
install(TARGETS tavro-books RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(tavro_data ${CMAKE_BINARY_DIR}/data)
# Who answers for the package (the control file's Maintainer and the
# changelog's signature), and its web page (Homepage, and the AppStream
# metadata's homepage): a distribution sets its own at configure time. The
# maker, who holds the copyright and is the upstream contact, stays.
set(tavro_maker "Norvane Labs")
set(tavro_maker_contact "${tavro_maker} <packages@tavro.invalid>")
set(TAVRO_MAINTAINER "${tavro_maker_contact}" CACHE STRING "The package's maintainer, as \"Name <address>\"")
set(TAVRO_HOMEPAGE "" CACHE STRING "The package's web page; none when empty")
set(tavro_homepage_element "")
if(TAVRO_HOMEPAGE)
  string(REPLACE "&" "&amp;" tavro_homepage_xml "${TAVRO_HOMEPAGE}")
  string(REPLACE "<" "&lt;" tavro_homepage_xml "${tavro_homepage_xml}")
  string(REPLACE ">" "&gt;" tavro_homepage_xml "${tavro_homepage_xml}")
  set(tavro_homepage_element "\n  <url type=\"homepage\">${tavro_homepage_xml}</url>")
endif()

# The desktop entry's Exec names the installed program by its full path, so
# that the menu starts it under any prefix, one whose bin/ is on no PATH
# (/opt, a home folder) too. That path is known only when installing: CPack
# installs under /usr whatever prefix the build was configured for, and
# `cmake --install --prefix` chooses its own. So the entry is written then
# (desktop_entry.cmake), with the values taken here.
set(tavro_entry_vars ${tavro_data}/desktop_entry_vars.cmake)
file(CONFIGURE OUTPUT ${tavro_entry_vars} CONTENT [==[
set(tavro_entry_template [=[@CMAKE_SOURCE_DIR@/data/desktop-entry.desktop.in]=])
set(tavro_entry_file [=[@CMAKE_INSTALL_DATADIR@/applications/@TAVRO_IDENTIFIER@.desktop]=])
set(tavro_entry_program [=[@CMAKE_INSTALL_BINDIR@/tavro-books]=])
set(TAVRO_PRODUCT_NAME [=[@TAVRO_PRODUCT_NAME@]=])
set(TAVRO_IDENTIFIER [=[@TAVRO_IDENTIFIER@]=])
]==] @ONLY)
install(CODE "set(tavro_entry_vars [==[${tavro_entry_vars}]==])
include([==[${CMAKE_SOURCE_DIR}/cmake/desktop_entry.cmake]==])")

# The time the package stands for: SOURCE_DATE_EPOCH when a packager sets it,
# else the last commit's (or, outside a git checkout, the time of
# configuring). The release date of the AppStream metadata, the changelog's
# date, the copyright's year and the times of the files in the package all
# come from it, so every package made from the same sources is byte-equal
# (reproducible builds, as Debian checks them). It is taken at every build,
# not once at configure time: a new value or a new commit dates the next
# build, and the dated files are rewritten only when their text changes.
set(tavro_doc ${tavro_data}/doc)
set(tavro_man ${tavro_data}/man)
set(tavro_source_date_file ${tavro_data}/source_date)
string(TIMESTAMP tavro_configure_time "%s" UTC)
set(tavro_dated_vars ${tavro_data}/dated_files_vars.cmake)
# A bracket argument drops a line break right after its opening: the homepage
# element's value starts with its own, so one more is put before it.
file(CONFIGURE OUTPUT ${tavro_dated_vars} CONTENT [==[
set(SOURCE_DIR [=[@CMAKE_SOURCE_DIR@]=])
set(SOURCE_DATE_FILE [=[@tavro_source_date_file@]=])
set(CONFIGURE_TIME [=[@tavro_configure_time@]=])
set(PROJECT_VERSION [=[@PROJECT_VERSION@]=])
set(TAVRO_PRODUCT_NAME [=[@TAVRO_PRODUCT_NAME@]=])
set(TAVRO_IDENTIFIER [=[@TAVRO_IDENTIFIER@]=])
set(TAVRO_MAINTAINER [=[@TAVRO_MAINTAINER@]=])
set(tavro_homepage_element [=[
@tavro_homepage_element@]=])
set(DATED_FILES [=[@CMAKE_SOURCE_DIR@/data/metainfo.xml.in;@tavro_data@/@TAVRO_IDENTIFIER@.metainfo.xml;@CMAKE_SOURCE_DIR@/data/changelog.in;@tavro_doc@/changelog;@CMAKE_SOURCE_DIR@/data/tavro-books.1.in;@tavro_man@/tavro-books.1]=])
]==] @ONLY)
add_custom_target(package_dates
  COMMAND ${CMAKE_COMMAND} -DVARS=${tavro_dated_vars} -P ${CMAKE_SOURCE_DIR}/cmake/dated_files.cmake
  BYPRODUCTS ${tavro_source_date_file} ${tavro_data}/${TAVRO_IDENTIFIER}.metainfo.xml ${tavro_doc}/changelog
    ${tavro_man}/tavro-books.1
  COMMENT "Dating the package's files"
  VERBATIM)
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
add_custom_command(OUTPUT ${tavro_doc}/copyright
  COMMAND ${TAVRO_PYTHON} ${CMAKE_SOURCE_DIR}/tools/debian_copyright.py ${tavro_doc}/copyright
    ${TAVRO_PAGE_DIR}/THIRD-PARTY-NOTICES.txt ${TAVRO_PRODUCT_NAME} ${tavro_maker} ${tavro_maker_contact}
    ${tavro_source_date_file}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/debian_copyright.py ${TAVRO_PAGE_DIR}/THIRD-PARTY-NOTICES.txt
    ${tavro_source_date_file}
  COMMENT "Writing the package's copyright file"
  VERBATIM)
add_custom_command(OUTPUT ${tavro_doc}/changelog.gz
  COMMAND gzip -9nkf ${tavro_doc}/changelog
  DEPENDS ${tavro_doc}/changelog
  COMMENT "Compressing the package's changelog"
  VERBATIM)
# The manual page, dated and compressed the same way.
add_custom_command(OUTPUT ${tavro_man}/tavro-books.1.gz
  COMMAND gzip -9nkf ${tavro_man}/tavro-books.1
  DEPENDS ${tavro_man}/tavro-books.1
  COMMENT "Compressing the manual page"
  VERBATIM)
add_custom_target(package_docs DEPENDS ${tavro_doc}/copyright ${tavro_doc}/changelog.gz ${tavro_man}/tavro-books.1.gz)
add_dependencies(package_docs page_assets package_dates)
# Built with the program, so that installing after building it alone finds them.
add_dependencies(tavro-books package_docs)
install(FILES ${tavro_doc}/copyright ${tavro_doc}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tavro-books)
install(FILES ${tavro_man}/tavro-books.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavro-books)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR ${tavro_maker})
set(CPACK_PACKAGE_CONTACT "${TAVRO_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TAVRO_HOMEPAGE}")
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
# The web view plays through GStreamer's autoaudiosink, which takes the
# highest-ranked audio output that opens: pulsesink (from the plugins-good
# above) where a sound server runs, PulseAudio or PipeWire's, else ALSA's
# alsasink. Without a sound server and without ALSA's plugin it falls back
# to a sink that plays nowhere, so that plugin is recommended.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gstreamer1.0-alsa, fonts-noto-core, fonts-noto-cjk, fonts-noto-color-emoji")
# CPack installs the one component, into its own staging folder (see above).
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};tavro-books;/")
# CPack times the files with the time the build took, which the dated files
# carry; a different SOURCE_DATE_EPOCH at packaging time would give a package
# whose files and documents disagree, so it is refused.
set(tavro_cpack_config ${CMAKE_BINARY_DIR}/cpack_project_config.cmake)
file(CONFIGURE OUTPUT ${tavro_cpack_config} CONTENT [==[
if(NOT EXISTS [=[@tavro_source_date_file@]=])
  message(FATAL_ERROR "The build has not dated the package's files yet: build the program first")
endif()
file(STRINGS [=[@tavro_source_date_file@]=] tavro_built_date LIMIT_COUNT 1)
if(DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL tavro_built_date)
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is $ENV{SOURCE_DATE_EPOCH} here, but the build dated the package's "
    "files ${tavro_built_date}: build again with this value, then package")
endif()
set(ENV{SOURCE_DATE_EPOCH} ${tavro_built_date})
]==] @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${tavro_cpack_config})
include(CPack)
