// qxtex serve [DIR]: the texture editor in the browser (serve/).

#include "commands.h"
#include "editor_server.h"

#include <memory>

namespace qxtex {

// Registers the serve command, whose callback hands the parsed options to runEditorServer once the
// command line has been read.
void addServeCommand(CLI::App &app) {
  auto o = std::make_shared<ServeOptions>();
  CLI::App *cmd = app.add_subcommand("serve", "Edit textures in the browser with a live preview");
  cmd->add_option("DIR", o->folder, "the folder of the textures and recipes (default: here)");
  // The parser itself enforces this range, the span of a 16-bit port number, so a value outside it
  // is reported before the server is started.
  cmd->add_option("--port", o->port, "the port to listen at (0, the default: any free one)")
      ->check(CLI::Range(0, 65535));
  cmd->add_option("--host", o->host,
                  "the address to listen at (default 127.0.0.1; another one lets other "
                  "machines reach the editor)");
  cmd->add_flag("--no-open", o->noOpen, "do not try to open a browser");
  cmd->add_option("--threads", o->threads, "drawing threads (0, the default: one per core)")
      ->check(CLI::Range(0, 1024));
  cmd->callback([o] { runEditorServer(*o); });
}

} // namespace qxtex
