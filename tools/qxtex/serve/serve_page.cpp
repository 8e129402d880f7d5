/*
 * Finds a compiled-in page file by exact name, null when there is none, and picks its content type
 * by extension, HTML being the fallback.
 */
#include "serve_page.h"

namespace qxtex {

const PageFile *findPageFile(std::string_view name) {
  for (std::size_t i = 0; i < kPageFileCount; ++i)
    if (name == kPageFiles[i].name) return &kPageFiles[i];
  return nullptr;
}

const char *pageFileType(std::string_view name) {
  if (name.ends_with(".js")) return "text/javascript; charset=utf-8";
  if (name.ends_with(".css")) return "text/css; charset=utf-8";
  return "text/html; charset=utf-8";
}

} // namespace qxtex
