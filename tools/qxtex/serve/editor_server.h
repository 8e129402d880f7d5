// qxtex serve's server: the texture editor in the browser, for the
// textures and recipes of one folder, on the loopback address by default.
#pragma once

#include <string>

namespace qxtex {

struct ServeOptions {
  std::string folder = ".";
  int port = 0;
  std::string host = "127.0.0.1";
  bool noOpen = false;
  int threads = 0;
};

// Serves the editor until a stop signal; prints the address to open on
// standard output first. Unsaved edits are kept in recovery files of the
// folder when it stops. Throws a ToolError when it cannot listen.
void runEditorServer(const ServeOptions &options);

} // namespace qxtex
