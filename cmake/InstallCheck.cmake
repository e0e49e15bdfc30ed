# Installs the build into a fresh prefix and plays the installed game from there: it must find
# its pictures and sounds in <prefix>/share/nimbra by itself, and name that folder when they are
# damaged.   cmake -DBUILD_DIR=... -DPREFIX=... -DVERSION=x.y.z -P InstallCheck.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} --component game
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc})")
endif()
set(game ${PREFIX}/${GAMEDIR}/nimbra)
foreach(file ${GAMEDIR}/nimbra share/nimbra/art/art.json share/nimbra/sounds/sounds.json
             share/man/man6/nimbra.6.gz share/doc/nimbra/copyright)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "the install has no ${file}")
  endif()
endforeach()
file(GLOB desktop ${PREFIX}/share/applications/*.desktop)
file(GLOB metainfo ${PREFIX}/share/metainfo/*.metainfo.xml)
file(GLOB icons ${PREFIX}/share/icons/hicolor/*/apps/*)
list(LENGTH icons icon_count)
if(NOT desktop OR NOT metainfo OR icon_count LESS 2)
  message(FATAL_ERROR "the install lacks its desktop entry, metadata or icons")
endif()

# The build tree's own assets must not be what the installed game finds.
set(run ${CMAKE_COMMAND} -E env --unset=NIMBRA_ASSETS_DIR)
execute_process(COMMAND ${run} ${game} --version OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^nimbra ${VERSION}( \\([^)]+\\))?\n$")
  message(FATAL_ERROR "--version said '${out}' (exit ${rc})")
endif()
execute_process(COMMAND ${run} ${game} --headless --frames 60 --data-dir ${PREFIX}/data
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the installed game did not run 60 frames (exit ${rc}): ${err}")
endif()
file(REMOVE ${PREFIX}/share/nimbra/art/art.json)
execute_process(COMMAND ${run} ${game} --headless --frames 1 --data-dir ${PREFIX}/data
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 1 OR NOT err MATCHES "missing or damaged in ${PREFIX}/share/nimbra:"
   OR NOT err MATCHES "install it again")
  message(FATAL_ERROR "a damaged install was not reported as such (exit ${rc}): ${err}")
endif()
file(REMOVE_RECURSE ${PREFIX})
message(STATUS "the installed game runs from ${PREFIX} and finds its own assets")
