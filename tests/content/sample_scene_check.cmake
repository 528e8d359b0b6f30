# Regenerates the game scene into OUT and compares it with content/scenes/SampleScene.json.
execute_process(COMMAND ${PYTHON} ${SOURCE}/tools/scenegen/sample_scene.py ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "tools/scenegen/sample_scene.py failed (${rc})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${SOURCE}/content/scenes/SampleScene.json
                RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "content/scenes/SampleScene.json is not what tools/scenegen/sample_scene.py writes: "
                      "run the script and commit its output (diff ${OUT} against the committed file)")
endif()
