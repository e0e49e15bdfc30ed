# Installing and packaging. `cmake --install` lays out a prefix that can be moved as a whole:
#   games/nimbra, bin/nimbra-server          the game and its reference server
#   share/nimbra/{art,sounds}               the built pictures and sounds (the game looks for
#                                           them at ../share/nimbra from its own folder)
#   share/applications, share/icons/hicolor, share/metainfo, share/man, share/doc
# Two components: "game" and "server"; CPack makes one .deb of each (nimbra, nimbra-server).
include(GNUInstallDirs)

# Games go to <prefix>/games (on PATH on Debian: /usr/games, /usr/local/games); the game finds
# its assets at ../share/nimbra from either folder.
set(NIMBRA_INSTALL_GAMEDIR games CACHE STRING "Folder of the game's program under the prefix")
set(NIMBRA_APP_ID "example.nimbra.Nimbra" CACHE STRING
    "Reverse-DNS application id of the desktop entry, icon and AppStream metadata")
set(NIMBRA_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(NIMBRA_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${NIMBRA_PACKAGING_OUT})

# --- the version header (`nimbra --version`, `nimbra-server --version`) ---
set(NIMBRA_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
add_custom_target(nimbra_version
  COMMAND ${CMAKE_COMMAND} -DNIMBRA_VERSION=${PROJECT_VERSION} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
          -DOUTPUT=${NIMBRA_GENERATED_DIR}/nimbra_version.h
          -P ${CMAKE_SOURCE_DIR}/cmake/NimbraVersion.cmake
  BYPRODUCTS ${NIMBRA_GENERATED_DIR}/nimbra_version.h
  COMMENT "Version header"
  VERBATIM)
target_include_directories(nimbra_version_info PRIVATE ${NIMBRA_GENERATED_DIR})
add_dependencies(nimbra_version_info nimbra_version)

# --- desktop entry, metadata, icon ---
configure_file(${NIMBRA_PACKAGING_DIR}/nimbra.desktop.in
               ${NIMBRA_PACKAGING_OUT}/${NIMBRA_APP_ID}.desktop @ONLY)
configure_file(${NIMBRA_PACKAGING_DIR}/nimbra.metainfo.xml.in
               ${NIMBRA_PACKAGING_OUT}/${NIMBRA_APP_ID}.metainfo.xml @ONLY)
configure_file(${NIMBRA_PACKAGING_DIR}/changelog ${NIMBRA_PACKAGING_OUT}/changelog.Debian @ONLY)

# The icon is the game's first rocket on a night sky: the rocket's own SVG goes into the icon's.
set(rocket_svg ${CMAKE_SOURCE_DIR}/content/art/rocket_00.svg)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${rocket_svg}
             ${NIMBRA_PACKAGING_DIR}/icon.svg.in)
file(READ ${rocket_svg} ROCKET_SVG)
configure_file(${NIMBRA_PACKAGING_DIR}/icon.svg.in ${NIMBRA_PACKAGING_OUT}/${NIMBRA_APP_ID}.svg
               @ONLY)
set(NIMBRA_ICON_SIZES 48 64 128 256 512)
set(icon_outputs)
foreach(size ${NIMBRA_ICON_SIZES})
  set(png ${NIMBRA_PACKAGING_OUT}/icons/${size}x${size}/${NIMBRA_APP_ID}.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${NIMBRA_PACKAGING_OUT}/icons/${size}x${size}
    COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --format=png --output=${png}
            ${NIMBRA_PACKAGING_OUT}/${NIMBRA_APP_ID}.svg
    DEPENDS ${NIMBRA_PACKAGING_OUT}/${NIMBRA_APP_ID}.svg
    COMMENT "Drawing the ${size}x${size} icon"
    VERBATIM)
  list(APPEND icon_outputs ${png})
endforeach()

# Manual pages and the Debian changelog are installed compressed, as Debian wants them.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(gz_outputs)
foreach(page nimbra.6 nimbra-server.1 changelog.Debian)
  if(page STREQUAL "changelog.Debian")
    set(source ${NIMBRA_PACKAGING_OUT}/${page})
  else()
    set(source ${NIMBRA_PACKAGING_DIR}/${page})
  endif()
  add_custom_command(
    OUTPUT ${NIMBRA_PACKAGING_OUT}/${page}.gz
    COMMAND ${GZIP_PROGRAM} -9nc ${source} > ${NIMBRA_PACKAGING_OUT}/${page}.gz
    DEPENDS ${source}
    VERBATIM)
  list(APPEND gz_outputs ${NIMBRA_PACKAGING_OUT}/${page}.gz)
endforeach()
add_custom_target(nimbra_packaging_files ALL DEPENDS ${icon_outputs} ${gz_outputs})

# --- what is installed ---
install(TARGETS nimbra RUNTIME DESTINATION ${NIMBRA_INSTALL_GAMEDIR} COMPONENT game)
install(DIRECTORY ${CMAKE_BINARY_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/nimbra
        COMPONENT game)
install(FILES ${NIMBRA_PACKAGING_OUT}/${NIMBRA_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT game)
install(FILES ${NIMBRA_PACKAGING_OUT}/${NIMBRA_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT game)
install(FILES ${NIMBRA_PACKAGING_OUT}/${NIMBRA_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT game)
foreach(size ${NIMBRA_ICON_SIZES})
  install(FILES ${NIMBRA_PACKAGING_OUT}/icons/${size}x${size}/${NIMBRA_APP_ID}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT game)
endforeach()
install(FILES ${NIMBRA_PACKAGING_OUT}/nimbra.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6
        COMPONENT game)
install(TARGETS nimbra-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
install(FILES ${NIMBRA_PACKAGING_OUT}/nimbra-server.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT server)
foreach(component game server)
  if(component STREQUAL "game")
    set(package nimbra)
  else()
    set(package nimbra-server)
  endif()
  install(FILES ${NIMBRA_PACKAGING_DIR}/copyright ${NIMBRA_PACKAGING_OUT}/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
  # The packages are made here, not uploaded to Debian: no bug of Debian's is closed by them.
  file(WRITE ${NIMBRA_PACKAGING_OUT}/lintian/${package}
       "${package}: initial-upload-closes-no-bugs\n")
  install(FILES ${NIMBRA_PACKAGING_OUT}/lintian/${package}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides COMPONENT ${component})
endforeach()

# --- the Debian packages ---
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nimbra)
set(CPACK_PACKAGE_VENDOR "The Nimbra developers")
set(CPACK_PACKAGE_CONTACT "The Nimbra developers <nimbra@nimbra.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game server)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://nimbra.example/")
# The shared libraries' packages come from dpkg-shlibdeps; what the game opens by name (the
# fonts it reads, the GL driver SDL loads at run time, the web-page opener) is listed by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_GAME_PACKAGE_NAME nimbra)
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_GAME_PACKAGE_RECOMMENDS "libgl1-mesa-dri, libgles2, libegl1, xdg-utils")
# The reference server, for local play against a server of one's own.
set(CPACK_DEBIAN_GAME_PACKAGE_SUGGESTS "nimbra-server")
set(CPACK_DEBIAN_GAME_DESCRIPTION "one-finger arcade game through giant letters
Every level is one giant letter: steer the rocket inside its strokes, catch
the flying astronaut and dodge comets, UFOs, lasers, spike balls and black
holes. Three planets of 83 levels (Latin, Greek and Serbian Cyrillic
letters), an endless run and a rocket factory.")
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME nimbra-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVER_DESCRIPTION "web server of the Nimbra game
Serves the game's sign-in, progress, profile pictures and leaderboard over
HTTP or HTTPS, storing them in SQLite or in a PostgreSQL database that
several servers share.")
include(CPack)

if(NIMBRA_BUILD_TESTS)
  # The installed game, not the build tree's, runs from a prefix of its own.
  add_test(NAME installed_game_runs_from_its_prefix
           COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                   -DPREFIX=${CMAKE_BINARY_DIR}/install_check -DGAMEDIR=${NIMBRA_INSTALL_GAMEDIR}
                   -DVERSION=${PROJECT_VERSION}
                   -P ${CMAKE_SOURCE_DIR}/cmake/InstallCheck.cmake)
  set_tests_properties(installed_game_runs_from_its_prefix PROPERTIES TIMEOUT 120)
endif()
