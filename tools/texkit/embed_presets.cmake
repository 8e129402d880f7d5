# Writes OUTPUT, a C++ source holding every preset file of PRESETS (a list of
# paths) as {name, text} rows; the name is the file name without ".json".
set(body "")
foreach(path ${PRESETS})
  get_filename_component(name ${path} NAME_WE)
  file(READ ${path} text)
  string(FIND "${text}" ")qxpreset\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${path} contains the raw-string delimiter")
  endif()
  string(APPEND body "    {\"${name}\", R\"qxpreset(${text})qxpreset\"},\n")
endforeach()
file(WRITE ${OUTPUT}.tmp
"// Generated from tools/texkit/presets/*.json by embed_presets.cmake; do not edit.
#include \"presets.h\"

namespace qxtex {

const PresetFile kPresetFiles[] = {
${body}};
const std::size_t kPresetFileCount = sizeof kPresetFiles / sizeof kPresetFiles[0];

} // namespace qxtex
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
