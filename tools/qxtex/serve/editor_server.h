// qxtex serve's server: the texture editor in the browser, for the
// textures and recipes of one folder, on the loopback address by default.
#pragma once

#include <memory>
#include <string>

namespace qxtex {

struct ServeOptions {
  std::string folder = ".";
  int port = 0;
  std::string host = "127.0.0.1";
  bool noOpen = false;
  int threads = 0;
  // The largest side of a preview or an export; 0: the editor's own bounds
  // (2048 and 8192). The fuzz target of requests keeps its drawings small.
  int sideLimit = 0;
};

// The editor's routes over a folder without a socket: a request given as
// bytes goes through the checks of the front (http_front.h) and the routes,
// as it would on a connection. What the fuzz target of requests drives.
class EditorRoutes {
public:
  EditorRoutes(const ServeOptions &options, const std::string &token);
  ~EditorRoutes();
  EditorRoutes(const EditorRoutes &) = delete;
  EditorRoutes &operator=(const EditorRoutes &) = delete;

  // The bytes of the answer to request.
  std::string answer(const std::string &request);

private:
  struct State;
  std::unique_ptr<State> state_;
};

// Serves the editor until a stop signal; prints the address to open on
// standard output first. Unsaved edits are kept in recovery files of the
// folder when it stops. Throws a ToolError when it cannot listen.
void runEditorServer(const ServeOptions &options);

} // namespace qxtex
