// The texture editor in the browser (qxtex serve). A web server on the
// loopback address hands out the editor's page and draws its previews; the
// page keeps the texture as a recipe and sends it with every edit. Every
// request carries the run's random token (in the address of the first load,
// then in a cookie), files are read and written inside DIR only, and bodies
// are bounded.

#include "editor_server.h"

#include "draw_picture.h"
#include "errors.h"
#include "output_file.h"
#include "presets.h"
#include "serve_catalog.h"
#include "serve_drawing.h"
#include "serve_files.h"
#include "serve_page.h"
#include "signals.h"
#include "text.h"
#include "texture_io.h"

#include <httplib.h>

#include <spawn.h>
#include <sys/random.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

extern char **environ;

namespace qxtex {
namespace {

constexpr size_t kMaxBody = 8 << 20; // a recipe, or a picture uploaded
constexpr int kMaxPreviewSide = 2048;
constexpr int kMaxExportSide = 8192;

// 32 hex digits from the kernel's random source.
std::string randomToken() {
  unsigned char bytes[16];
  size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw ToolError("cannot draw a random token");
    got += static_cast<size_t>(n);
  }
  static const char kHex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  return token;
}

// Compares in time that does not depend on where the texts differ.
bool sameToken(const std::string &given, const std::string &token) {
  if (given.size() != token.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < token.size(); ++i) diff |= static_cast<unsigned char>(given[i] ^ token[i]);
  return diff == 0;
}

// The value of cookie name in a Cookie header, or empty.
std::string cookieValue(const std::string &header, const std::string &name) {
  size_t at = 0;
  while (at < header.size()) {
    while (at < header.size() && (header[at] == ' ' || header[at] == ';')) ++at;
    size_t end = header.find(';', at);
    if (end == std::string::npos) end = header.size();
    const std::string pair = header.substr(at, end - at);
    if (pair.starts_with(name + "=")) return pair.substr(name.size() + 1);
    at = end;
  }
  return "";
}

struct BadRequest : ToolError {
  using ToolError::ToolError;
};

// A request's body, read as strictly as a recipe file is (json_text.h).
Json parseBody(const httplib::Request &request) {
  Json body;
  try {
    body = parseJson(request.body, "the request");
  } catch (const ToolError &e) {
    throw BadRequest(e.what());
  }
  if (!body.is_object()) throw BadRequest("the request is not a JSON object");
  return body;
}

const Json &member(const Json &body, const char *name) {
  auto found = body.find(name);
  if (found == body.end()) throw BadRequest(std::string("the request lacks '") + name + "'");
  return *found;
}

std::string textMember(const Json &body, const char *name) {
  const Json &value = member(body, name);
  if (!value.is_string()) throw BadRequest(std::string("'") + name + "' is not a text");
  return value.get<std::string>();
}

int intMember(const Json &body, const char *name, int low, int high, int fallback) {
  auto found = body.find(name);
  if (found == body.end()) return fallback;
  if (!found->is_number_integer() || found->get<long long>() < low ||
      found->get<long long>() > high)
    throw BadRequest(std::string("'") + name + "' must be a whole number " + std::to_string(low) +
                     ".." + std::to_string(high));
  return static_cast<int>(found->get<long long>());
}

void answerJson(httplib::Response &response, const Json &json) {
  response.set_content(json.dump(), "application/json");
}

void answerError(httplib::Response &response, int status, const std::string &text) {
  response.status = status;
  response.set_content(Json{{"error", text}}.dump(), "application/json");
}

// Runs a handler, turning its failures into answers: 400 for a request that
// is wrong, 422 for work that failed (a recipe the library refuses, a file
// that cannot be saved), never an exception out of the server.
template <typename Work> void guarded(httplib::Response &response, Work &&work) {
  try {
    work();
  } catch (const BadRequest &e) {
    answerError(response, 400, e.what());
  } catch (const ToolError &e) {
    answerError(response, 422, e.what());
  } catch (const std::bad_alloc &) {
    answerError(response, 503, "out of memory");
  } catch (const std::exception &e) {
    answerError(response, 500, e.what());
  } catch (const Interrupted &) {
    answerError(response, 503, "the server is stopping");
  } catch (const Stopped &) {
    answerError(response, 503, "the server is stopping");
  }
}

// Tries to open the address in the desktop's browser; nothing happens
// without one.
void openBrowser(const std::string &address) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::string program = "xdg-open";
  char *argv[] = {program.data(), const_cast<char *>(address.c_str()), nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, "xdg-open", &actions, nullptr, argv, environ) == 0)
    std::thread([child] { waitpid(child, nullptr, 0); }).detach();
  posix_spawn_file_actions_destroy(&actions);
}

bool loopback(const std::string &host) {
  return host == "127.0.0.1" || host == "::1" || host == "localhost";
}

class Editor {
public:
  Editor(const ServeOptions &options, std::string token)
      : options_(options), folder_(options.folder), token_(std::move(token)) {}

  void route(httplib::Server &server);
  // Cookies do not tell ports apart: each run's cookie is named for its port,
  // so that two editors on one machine keep their own.
  void setPort(int port) { cookie_ = "qx_token_" + std::to_string(port); }
  SessionTable &sessions() { return sessions_; }
  const ServedFolder &folder() const { return folder_; }

private:
  httplib::Server::HandlerResponse admit(const httplib::Request &request,
                                         httplib::Response &response);
  void open(const httplib::Request &request, httplib::Response &response);
  void draw(const httplib::Request &request, httplib::Response &response);
  void save(const httplib::Request &request, httplib::Response &response);
  void exportPicture(const httplib::Request &request, httplib::Response &response);
  void upload(const httplib::Request &request, httplib::Response &response);

  const ServeOptions &options_;
  ServedFolder folder_;
  std::string token_;
  std::string cookie_ = "qx_token";
  SessionTable sessions_;
};

httplib::Server::HandlerResponse Editor::admit(const httplib::Request &request,
                                               httplib::Response &response) {
  response.set_header("Content-Security-Policy",
                      "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' "
                      "blob: data:; connect-src 'self'; base-uri 'none'; form-action 'none'; "
                      "frame-ancestors 'none'");
  response.set_header("X-Content-Type-Options", "nosniff");
  response.set_header("Referrer-Policy", "no-referrer");
  response.set_header("Cache-Control", "no-store");
  response.set_header("Cross-Origin-Resource-Policy", "same-origin");
  const std::string cookie = cookieValue(request.get_header_value("Cookie"), cookie_);
  const bool byCookie = sameToken(cookie, token_);
  const bool byAddress =
      request.method == "GET" && sameToken(request.get_param_value("token"), token_);
  if (!byCookie && !byAddress) {
    answerError(response, 403, "this request does not carry the editor's token");
    return httplib::Server::HandlerResponse::Handled;
  }
  // A request that changes anything must come from the page itself.
  if (request.method == "POST" && request.has_header("Origin")) {
    const std::string origin = request.get_header_value("Origin");
    const std::string host = request.get_header_value("Host");
    if (origin != "http://" + host) {
      answerError(response, 403, "requests from other pages are refused");
      return httplib::Server::HandlerResponse::Handled;
    }
  }
  if (byAddress)
    response.set_header("Set-Cookie",
                        cookie_ + "=" + token_ + "; Path=/; HttpOnly; SameSite=Strict");
  return httplib::Server::HandlerResponse::Unhandled;
}

void Editor::open(const httplib::Request &request, httplib::Response &response) {
  guarded(response, [&] {
    std::vector<Doubt> doubts;
    TexturePtr texture;
    std::string file;
    if (request.has_param("preset")) {
      const std::string name = request.get_param_value("preset");
      if (!findPreset(name)) throw BadRequest("no preset '" + name + "'");
      texture = loadInput("preset:" + name, doubts);
    } else if (request.has_param("file")) {
      file = request.get_param_value("file");
      std::optional<std::string> path = folder_.fileToRead(file);
      if (!path) {
        answerError(response, 404, "no texture or recipe '" + file + "' in the folder");
        return;
      }
      texture = loadInput(*path, doubts);
    } else {
      texture = newTexture();
    }
    Json answer{{"file", file}, {"recipe", textureToRecipe(texture.get(), true)}};
    Json warnings = Json::array();
    for (const Doubt &doubt : doubts) warnings.push_back(doubt.place + ": " + doubt.what);
    answer["warnings"] = warnings;
    answerJson(response, answer);
  });
}

void Editor::draw(const httplib::Request &request, httplib::Response &response) {
  guarded(response, [&] {
    const Json body = parseBody(request);
    const std::string name = textMember(body, "session");
    if (name.empty() || name.size() > 64) throw BadRequest("'session' must be 1..64 characters");
    const uint64_t edit = static_cast<uint64_t>(intMember(body, "edit", 0, 1 << 30, 0));
    RenderRequest ask;
    ask.width = static_cast<int16_t>(intMember(body, "width", 1, kMaxPreviewSide, 512));
    ask.height = static_cast<int16_t>(intMember(body, "height", 1, kMaxPreviewSide, 512));
    ask.step = static_cast<int16_t>(intMember(body, "step", 1, 64, 1));
    ask.threads = options_.threads;
    std::shared_ptr<EditSession> session = sessions_.get(name);
    if (!session) throw BadRequest("too many editing sessions");
    // A newer edit supersedes the drawings of older ones.
    uint64_t seen = session->latest.load();
    while (seen < edit && !session->latest.compare_exchange_weak(seen, edit)) {
    }
    if (session->latest.load() != edit) {
      response.status = 409;
      return;
    }
    const Json &recipe = member(body, "recipe");
    {
      std::lock_guard lock(session->mutex);
      session->recipe = recipe;
      session->unsaved = body.value("unsaved", false);
      if (auto file = body.find("file"); file != body.end() && file->is_string())
        session->file = file->get<std::string>();
    }
    TexturePtr texture = textureOfRecipe(recipe, folder_);
    const auto started = std::chrono::steady_clock::now();
    std::optional<std::string> png = drawPng(texture.get(), ask, session.get(), edit, &recipe);
    if (!png) {
      response.status = 409;
      return;
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
    response.set_header("X-Qx-Draw-Ms", std::to_string(ms));
    response.set_content(std::move(*png), "image/png");
  });
}

void Editor::save(const httplib::Request &request, httplib::Response &response) {
  guarded(response, [&] {
    const Json body = parseBody(request);
    const std::string file = textMember(body, "file");
    std::optional<std::string> path = folder_.fileToWrite(file);
    if (!path) throw BadRequest("'" + file + "' is not a file name inside the folder");
    const Format format = outputFormat(file, "");
    TexturePtr texture = textureOfRecipe(member(body, "recipe"), folder_);
    saveOutput(texture.get(), *path, format);
    if (auto name = body.find("session"); name != body.end() && name->is_string())
      if (std::shared_ptr<EditSession> session = sessions_.get(name->get<std::string>())) {
        std::lock_guard lock(session->mutex);
        session->unsaved = false;
        session->file = file;
      }
    answerJson(response, {{"saved", file}});
  });
}

void Editor::exportPicture(const httplib::Request &request, httplib::Response &response) {
  guarded(response, [&] {
    const Json body = parseBody(request);
    const std::string file = textMember(body, "file");
    std::optional<std::string> path = folder_.fileToWrite(file);
    if (!path) throw BadRequest("'" + file + "' is not a file name inside the folder");
    RenderRequest ask;
    ask.width = static_cast<int16_t>(intMember(body, "width", 1, kMaxExportSide, 512));
    ask.height = static_cast<int16_t>(intMember(body, "height", 1, kMaxExportSide, 512));
    ask.threads = options_.threads;
    ask.pictures = PictureCheck::Quiet;
    PictureMaps maps;
    if (auto names = body.find("maps"); names != body.end()) {
      if (!names->is_array() || names->size() > QXE_MAP_COUNT)
        throw BadRequest("'maps' must list map names");
      for (const Json &name : *names) {
        const int map = name.is_string() ? mapOfName(name.get<std::string>()) : -1;
        if (map <= QXE_MAP_LIT) throw BadRequest("'maps' names an unknown map");
        for (int m : maps.maps)
          if (m == map) throw BadRequest("'maps' names a map twice");
        maps.maps.push_back(map);
        // Each map goes beside the file the picture is written to (a link's
        // target), where its name must lead inside the folder too.
        const std::string beside = mapPath(*path, map).substr(folder_.root().size() + 1);
        if (!path->starts_with(folder_.root() + "/") || !folder_.fileToWrite(beside))
          throw BadRequest("a map of '" + file + "' cannot be written inside the folder");
      }
    }
    const PictureFormat format = pictureFormat(file, "");
    TexturePtr texture = textureOfRecipe(member(body, "recipe"), folder_);
    DrawHooks hooks;
    hooks.stop = [] { return interruptRequested(); };
    drawPicture(texture.get(), ask, *path, format, defaultDepth(format), hooks, "export", maps);
    Json written = Json::array({file});
    for (int map : maps.maps) written.push_back(mapPath(file, map));
    answerJson(response, {{"written", written}});
  });
}

void Editor::upload(const httplib::Request &request, httplib::Response &response) {
  guarded(response, [&] {
    const std::string file = request.get_param_value("file");
    std::string lower = file;
    for (char &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!(lower.ends_with(".png") || lower.ends_with(".jpg") || lower.ends_with(".jpeg") ||
          lower.ends_with(".bmp")))
      throw BadRequest("a picture must be a .png, .jpg or .bmp file");
    std::optional<std::string> path = folder_.fileToWrite(file);
    if (!path) throw BadRequest("'" + file + "' is not a file name inside the folder");
    writeOutput(*path, request.body);
    answerJson(response, {{"saved", file}});
  });
}

void Editor::route(httplib::Server &server) {
  server.set_pre_routing_handler(
      [this](const httplib::Request &request, httplib::Response &response) {
        return admit(request, response);
      });
  server.Get("/", [](const httplib::Request &, httplib::Response &response) {
    response.set_content(findPageFile("index.html")->text, pageFileType("index.html"));
  });
  server.Get(R"(/([a-z_]+\.(js|css|html)))",
             [](const httplib::Request &request, httplib::Response &response) {
               const PageFile *page = findPageFile(request.matches[1].str());
               if (!page) return answerError(response, 404, "no such file");
               response.set_content(page->text, pageFileType(page->name));
             });
  server.Get("/api/kinds", [](const httplib::Request &, httplib::Response &response) {
    answerJson(response, describeKinds());
  });
  server.Get("/api/settings", [](const httplib::Request &request, httplib::Response &response) {
    guarded(response, [&] {
      const std::string scope = request.get_param_value("scope");
      std::optional<long long> kind = parseInteger(request.get_param_value("kind"));
      if (!kind) kind = 0;
      if (*kind < -32768 || *kind > 32767) throw BadRequest("'kind' is out of range");
      const std::optional<Where> where = whereOfName(scope);
      if (!where || scope != whereName(*where))
        throw BadRequest("unknown scope '" + oneLine(scope) + "'");
      answerJson(response, describeSettings(*where, static_cast<int16_t>(*kind)));
    });
  });
  server.Get("/api/maps", [](const httplib::Request &, httplib::Response &response) {
    answerJson(response, describeMaps());
  });
  server.Get("/api/files", [this](const httplib::Request &, httplib::Response &response) {
    answerJson(response, {{"files", folder_.listing()}});
  });
  server.Get("/api/presets", [](const httplib::Request &, httplib::Response &response) {
    Json presets = Json::array();
    for (std::size_t i = 0; i < kPresetFileCount; ++i)
      presets.push_back(
          {{"name", kPresetFiles[i].name}, {"description", presetDescription(kPresetFiles[i])}});
    answerJson(response, {{"presets", presets}});
  });
  server.Get("/api/open", [this](const httplib::Request &request, httplib::Response &response) {
    open(request, response);
  });
  server.Post("/api/draw", [this](const httplib::Request &request, httplib::Response &response) {
    draw(request, response);
  });
  server.Post("/api/save", [this](const httplib::Request &request, httplib::Response &response) {
    save(request, response);
  });
  server.Post("/api/export", [this](const httplib::Request &request, httplib::Response &response) {
    exportPicture(request, response);
  });
  server.Post("/api/light", [this](const httplib::Request &request, httplib::Response &response) {
    guarded(response, [&] {
      const Json body = parseBody(request);
      const auto side = static_cast<int16_t>(intMember(body, "size", 8, 512, 128));
      TexturePtr texture = textureOfRecipe(member(body, "recipe"), folder_);
      response.set_content(drawLightPreview(texture.get(), side), "image/png");
    });
  });
  server.Post("/api/autocolor",
              [this](const httplib::Request &request, httplib::Response &response) {
                guarded(response, [&] {
                  const Json body = parseBody(request);
                  const auto layer = static_cast<int16_t>(intMember(body, "layer", 0, 1000, 0));
                  const auto mode = static_cast<int16_t>(intMember(body, "mode", 0, 16, 0));
                  TexturePtr texture = textureOfRecipe(member(body, "recipe"), folder_);
                  applyAutoColor(texture.get(), layer, mode);
                  answerJson(response, {{"recipe", textureToRecipe(texture.get(), true)}});
                });
              });
  server.Post("/api/upload", [this](const httplib::Request &request, httplib::Response &response) {
    upload(request, response);
  });
}

} // namespace

void runEditorServer(const ServeOptions &options) {
  const std::string token = randomToken();
  Editor editor(options, token);
  httplib::Server server;
  server.set_payload_max_length(kMaxBody);
  server.set_read_timeout(10, 0);
  server.set_write_timeout(30, 0);
  server.new_task_queue = [] { return new httplib::ThreadPool(8); };
  editor.route(server);
  int port = options.port;
  if (port == 0)
    port = server.bind_to_any_port(options.host);
  else if (!server.bind_to_port(options.host, port))
    port = -1;
  if (port <= 0)
    fail(options.host, options.port ? "cannot listen at port " + std::to_string(options.port)
                                    : std::string("cannot listen at any port"));
  editor.setPort(port);
  const std::string shown = options.host.find(':') != std::string::npos ? "[" + options.host + "]"
                            : options.host == "0.0.0.0"                 ? "127.0.0.1"
                                                                        : options.host;
  const std::string address = "http://" + shown + ":" + std::to_string(port) + "/?token=" + token;
  std::printf("%s\n", address.c_str());
  std::fflush(stdout);
  if (!loopback(options.host))
    std::fprintf(stderr,
                 "qxtex serve: listening at %s, not only on this machine: whoever has the "
                 "address above can read and change the textures of %s\n",
                 options.host.c_str(), editor.folder().root().c_str());
  std::fprintf(stderr, "qxtex serve: editing %s; Ctrl-C stops\n", editor.folder().root().c_str());
  if (!options.noOpen) openBrowser(address);
  // A stop signal asks the server to stop; it then keeps the unsaved edits.
  installInterruptHandler();
  std::atomic<bool> done{false};
  std::thread watcher([&] {
    while (!done.load()) {
      if (interruptRequested()) {
        server.stop();
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  server.listen_after_bind();
  done = true;
  watcher.join();
  for (const std::string &file : editor.sessions().writeRecovery(editor.folder()))
    std::fprintf(stderr, "qxtex serve: unsaved edits kept in %s\n", file.c_str());
  checkInterrupt();
}

} // namespace qxtex
