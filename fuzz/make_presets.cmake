# Makes a texture file of every preset of the command-line tool, for the seed
# corpora: OUT/<name>.nxo from PRESETS/<name>.json, through QXTEX.
file(GLOB presets ${PRESETS}/*.json)
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
foreach(preset ${presets})
  get_filename_component(name ${preset} NAME_WE)
  execute_process(COMMAND ${QXTEX} new preset:${name} -o ${OUT}/${name}.nxo
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "qxtex new preset:${name} failed: ${result}")
  endif()
endforeach()
list(LENGTH presets count)
message(STATUS "${count} presets written to ${OUT}")
