# Same seed, same game: plays one level with the bot (restarting it once through the pause menu)
# alone in a fresh process, after other levels in the same process, and alone again with another
# allocator setting, and requires the same hash of its frames every time. A level that plays
# differently after others leaks state from one game into the next; one that plays differently
# under another allocator takes order or identity from memory addresses.
#
#   cmake -DAUTOPLAY=path -DLEVEL=64 -DFIRST=60 -DSEED=1 -DRESTART_AT=3 -DTIME_LIMIT=90
#         -P same_game.cmake
foreach(v AUTOPLAY LEVEL FIRST SEED RESTART_AT TIME_LIMIT)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "same_game.cmake needs -D${v}=...")
  endif()
endforeach()

function(play label levels out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ${ARGN} ${AUTOPLAY} --levels ${levels} --seed ${SEED}
            --time-limit ${TIME_LIMIT} --restart-at ${RESTART_AT} --hash --quiet
    OUTPUT_VARIABLE text
    RESULT_VARIABLE code)
  string(REGEX MATCH "\\{\"level\":${LEVEL},[^\n]*\\}" line "${text}")
  string(REGEX MATCH "\"hash\":\"([0-9a-f]+)\"" found "${line}")
  set(hash "${CMAKE_MATCH_1}")
  string(FIND "${line}" "\"error\"" failed)
  if(NOT found OR NOT failed EQUAL -1)
    message(FATAL_ERROR "${label}: no hash for level ${LEVEL} (exit ${code}):\n${text}")
  endif()
  message(STATUS "${label}: ${line}")
  set(${out} "${hash}" PARENT_SCOPE)
endfunction()

play("alone" "${LEVEL}-${LEVEL}" alone)
play("after ${FIRST}-${LEVEL}" "${FIRST}-${LEVEL}" after)
play("alone, no thread cache" "${LEVEL}-${LEVEL}" tunable GLIBC_TUNABLES=glibc.malloc.tcache_count=0)

if(NOT alone STREQUAL after OR NOT alone STREQUAL tunable)
  message(FATAL_ERROR "level ${LEVEL} on seed ${SEED} played differently: alone ${alone}, "
                      "after others ${after}, under another allocator setting ${tunable}")
endif()
