// The editor's page: its HTML, style sheet and script modules, compiled into
// the tool (editor_data.cpp is generated from tools/qxtex/editor).
#pragma once

#include <cstddef>
#include <string_view>

namespace qxtex {

struct PageFile {
  const char *name; // the file name, served as /NAME
  const char *text;
};
extern const PageFile kPageFiles[];
extern const std::size_t kPageFileCount;

const PageFile *findPageFile(std::string_view name);
// The content type of a page file by its extension.
const char *pageFileType(std::string_view name);

} // namespace qxtex
