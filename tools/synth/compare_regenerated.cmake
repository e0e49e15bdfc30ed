# Generates the sounds a second time and compares the manifests: they carry every file's
# fingerprint, so equal manifests mean byte-identical sounds.
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${SYNTH} ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nimbra_synth failed the second time (${rc})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${REFERENCE}/sounds.json ${OUT}/sounds.json
                RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  message(FATAL_ERROR "a second run wrote different sounds than ${REFERENCE}")
endif()
file(REMOVE_RECURSE ${OUT})
