# Writes OUTPUT, a C++ source holding every file of PAGES (a list of paths)
# as {name, text} rows; the name is the file name.
set(body "")
foreach(path ${PAGES})
  get_filename_component(name ${path} NAME)
  file(READ ${path} text)
  string(FIND "${text}" ")qxpage\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${path} contains the raw-string delimiter")
  endif()
  string(APPEND body "    {\"${name}\", R\"qxpage(${text})qxpage\"},\n")
endforeach()
file(WRITE ${OUTPUT}.tmp
"// Generated from tools/qxtex/serve/page by embed_editor.cmake; do not edit.
#include \"serve_page.h\"

namespace qxtex {

const PageFile kPageFiles[] = {
${body}};
const std::size_t kPageFileCount = sizeof kPageFiles / sizeof kPageFiles[0];

} // namespace qxtex
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
