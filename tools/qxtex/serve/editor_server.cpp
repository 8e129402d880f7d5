// The texture editor in the browser (qxtex serve). A web server on the
// loopback address hands out the editor's page and draws its previews; the
// page keeps the texture as a recipe and sends it with every edit. Every
// request carries the run's random token (in the address of the first load,
// then in a cookie), files are read and written inside DIR only, and bodies
// are bounded.

#include "editor_server.h"
#include "http_front.h"
#include "map_table.h"
#include "picture_bounds.h"
#include "serve_pictures.h"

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
#include "values.h"

#include <httplib.h>

#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>

extern char **environ;

namespace qxtex {
namespace {

constexpr size_t kMaxBody = 8 << 20;       // a recipe, or a picture uploaded
constexpr size_t kMaxFileBytes = 64 << 20; // a texture or recipe opened
// The memory the sessions keep between requests: their previews' pixel maps
// and layer caches, and their recipes.
constexpr size_t kCacheBudget = size_t{640} << 20;
constexpr size_t kRecipeBudget = size_t{128} << 20;
constexpr int kMaxPreviewSide = 2048;
constexpr int kMaxExportSide = 8192;
// A file the page downloads from the folder (an exported picture or map).
constexpr size_t kMaxDownloadBytes = size_t{1} << 30;
// The side of a preset's thumbnail, and the exports drawn at once and kept
// for the page to ask after.
constexpr int16_t kThumbnailSide = 96;
constexpr size_t kMaxRunningExports = 2;
constexpr size_t kMaxKeptExports = 16;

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

// JSON of an answer; text that is not UTF-8 (a name quoted from a request)
// is written with replacement characters, never refused.
std::string jsonText(const Json &json) {
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void answerJson(httplib::Response &response, const Json &json) {
  response.set_content(jsonText(json), "application/json");
}

void answerError(httplib::Response &response, int status, const std::string &text) {
  response.status = status;
  response.set_content(jsonText(Json{{"error", text}}), "application/json");
}

// Makes edit the session's latest unless a newer one has arrived; whether
// edit is the latest now. The drawings of older edits stop, but for that of
// spare (an older edit, or EditSession::kNone).
bool claimEdit(EditSession &session, uint64_t edit, uint64_t spare = EditSession::kNone) {
  uint64_t seen = session.latest.load();
  while (seen < edit && !session.latest.compare_exchange_weak(seen, edit)) {
  }
  if (session.latest.load() != edit) return false;
  session.spared.store(spare < edit ? spare : EditSession::kNone);
  seen = session.stopBefore.load();
  while (seen < edit && !session.stopBefore.compare_exchange_weak(seen, edit)) {
  }
  return true;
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

// Opens the editor in the desktop's browser without the token on any
// command line, where every local user could read it (/proc/PID/cmdline):
// the browser is given a private file, readable by the user alone, that
// sends it on to the address. The file goes when the server stops. Nothing
// happens without a desktop.
class BrowserLauncher {
public:
  ~BrowserLauncher() { close(); }

  void open(const std::string &address) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return;
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(runtime && *runtime ? runtime
                                      : tmp && *tmp       ? tmp
                                                          : "/tmp") +
                          "/qxtex-serve-XXXXXX";
    std::vector<char> dir(pattern.begin(), pattern.end());
    dir.push_back('\0');
    if (!mkdtemp(dir.data())) return; // made 0700
    dir_ = dir.data();
    file_ = dir_ + "/open.html";
    std::string html = "<!doctype html><meta charset=\"utf-8\"><meta http-equiv=\"refresh\" "
                       "content=\"0; url=" +
                       htmlEscaped(address) + "\"><title>qxtex serve</title><a href=\"" +
                       htmlEscaped(address) + "\">Open the editor</a>\n";
    const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, html.data(), html.size()) != static_cast<ssize_t>(html.size())) {
      if (fd >= 0) ::close(fd);
      close();
      return;
    }
    ::close(fd);
    rememberTemporary(file_.c_str());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The browser takes no signal meant for the server.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    std::string program = "xdg-open";
    char *argv[] = {program.data(), file_.data(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, "xdg-open", &actions, &attributes, argv, environ) == 0)
      std::thread([child] { waitpid(child, nullptr, 0); }).detach();
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }

  void close() {
    if (!file_.empty()) {
      ::unlink(file_.c_str());
      forgetTemporary(file_.c_str());
      file_.clear();
    }
    if (!dir_.empty()) {
      ::rmdir(dir_.c_str());
      dir_.clear();
    }
  }

private:
  std::string dir_, file_;
};

// One export drawn on a thread of its own: the page asks after its
// progress, and may stop it.
struct ExportJob {
  std::atomic<double> fraction{0};
  std::atomic<bool> done{false}, cancel{false};
  std::mutex mutex; // guards the fields below
  Json written;
  std::string error;
  std::thread thread;
};

// Whether a request body asks to replace files that exist ("replace": true).
bool replaces(const Json &body) {
  const auto found = body.find("replace");
  if (found == body.end()) return false;
  if (!found->is_boolean()) throw BadRequest("'replace' must be true or false");
  return found->get<bool>();
}

// A file name as a Content-Disposition header may quote it.
std::string quotedName(const std::string &path) {
  std::string name = path.substr(path.rfind('/') + 1);
  for (char &c : name)
    if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '_';
  return "\"" + name + "\"";
}

bool loopback(const std::string &host) {
  return host == "127.0.0.1" || host == "::1" || host == "localhost";
}

class Editor {
public:
  Editor(const ServeOptions &options, std::string token)
      : options_(options), folder_(options.folder), token_(std::move(token)),
        sessions_(folder_, kCacheBudget, kRecipeBudget) {}
  // Stops the exports still drawing and waits for their threads.
  ~Editor() {
    std::lock_guard lock(jobsMutex_);
    for (auto &[id, job] : jobs_) job->cancel = true;
    for (auto &[id, job] : jobs_)
      if (job->thread.joinable()) job->thread.join();
  }

  void route(httplib::Server &server);
  // Whether the front lets a request's head through (http_front.h).
  std::optional<EarlyAnswer> admitHead(const RequestHead &head) const;
  SessionTable &sessions() { return sessions_; }
  // The largest side a drawing may have: bound, or the options' lower limit.
  int sideLimit(int bound) const {
    return options_.sideLimit > 0 ? std::min(bound, options_.sideLimit) : bound;
  }
  const ServedFolder &folder() const { return folder_; }

private:
  httplib::Server::HandlerResponse admit(const httplib::Request &request,
                                         httplib::Response &response);
  void open(const httplib::Request &request, httplib::Response &response);
  void draw(const httplib::Request &request, httplib::Response &response);
  void save(const httplib::Request &request, httplib::Response &response);
  void exportPicture(const httplib::Request &request, httplib::Response &response);
  void upload(const httplib::Request &request, httplib::Response &response);
  void thumbnail(const httplib::Request &request, httplib::Response &response);
  void exportProgress(const httplib::Request &request, httplib::Response &response);
  void download(const httplib::Request &request, httplib::Response &response);
  // A new export job, or null when kMaxRunningExports are drawing.
  std::shared_ptr<ExportJob> newJob(uint64_t &id);

  const ServeOptions &options_;
  ServedFolder folder_;
  std::string token_;
  SessionTable sessions_;
  std::mutex thumbnailsMutex_;
  std::map<std::string, std::string> thumbnails_; // PNG bytes by preset name
  std::mutex jobsMutex_;
  std::map<uint64_t, std::shared_ptr<ExportJob>> jobs_; // under jobsMutex_
  uint64_t nextJob_ = 1;                                // under jobsMutex_
};

httplib::Server::HandlerResponse Editor::admit(const httplib::Request &,
                                               httplib::Response &response) {
  response.set_header("Content-Security-Policy",
                      "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' "
                      "blob: data:; connect-src 'self'; base-uri 'none'; form-action 'none'; "
                      "frame-ancestors 'none'");
  response.set_header("X-Content-Type-Options", "nosniff");
  response.set_header("Referrer-Policy", "no-referrer");
  response.set_header("Cache-Control", "no-store");
  response.set_header("Cross-Origin-Resource-Policy", "same-origin");
  return httplib::Server::HandlerResponse::Unhandled;
}

// The page and its scripts hold no secret and are served to anyone who asks;
// every request of the interface (/api/) must carry the run's token in the
// X-QX-Token header, which only the editor's own page holds (the tab's
// session storage belongs to this server's origin alone). A request that
// changes anything must come from the page itself.
std::optional<EarlyAnswer> Editor::admitHead(const RequestHead &head) const {
  auto refuse = [](const std::string &text) {
    return EarlyAnswer{403, Json{{"error", text}}.dump()};
  };
  if (head.method != "GET" && head.method != "POST")
    return EarlyAnswer{405, Json{{"error", "only GET and POST are answered"}}.dump()};
  if (!head.path.starts_with("/api/")) {
    if (head.method != "GET") return refuse("only the page is served here");
    return std::nullopt;
  }
  const std::optional<std::string> given = head.header("x-qx-token");
  if (!given || !sameToken(*given, token_))
    return refuse("this request does not carry the editor's token");
  if (head.method == "POST") {
    // Every Origin given must be the page's own (a browser sends one).
    const std::optional<std::string> host = head.header("host");
    for (const auto &[name, value] : head.headers)
      if (name == "origin" && (!host || value != "http://" + *host))
        return refuse("requests from other pages are refused");
  }
  return std::nullopt;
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
      if (!ServedFolder::plainName(file)) throw BadRequest("not a file name inside the folder");
      std::string why;
      std::optional<std::string> bytes = folder_.readFile(file, kMaxFileBytes, &why);
      if (!bytes) {
        answerError(response, 404, "'" + file + "' cannot be opened in the folder: " + why);
        return;
      }
      texture = textureOfBytes(*bytes, file, doubts);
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

// What a preview shows of a recipe. A layer shown alone (view mode 2) has
// nothing under it, so that a Multiply layer alone is black and an Add layer
// is itself over black; asked with "aloneAsReplace", the layer alone is drawn
// as Replace shows it, whatever its transfer mode (one turned off, below 0,
// stays off). The recipe the session keeps is left as it was sent; nullopt
// when the preview shows the recipe itself.
std::optional<Json> shownAlone(const Json &body, const Json &recipe) {
  const auto asked = body.find("aloneAsReplace");
  if (asked == body.end() || !asked->is_boolean() || !asked->get<bool>() || !recipe.is_object())
    return std::nullopt;
  const auto view = recipe.find("view");
  const auto layers = recipe.find("layers");
  if (view == recipe.end() || !view->is_object() || layers == recipe.end() || !layers->is_array())
    return std::nullopt;
  const auto mode = view->find("mode");
  const auto layer = view->find("layer");
  if (mode == view->end() || !mode->is_number_integer() || mode->get<long long>() != 2 ||
      layer == view->end() || !layer->is_number_integer())
    return std::nullopt;
  const long long index = layer->get<long long>();
  if (index < 0 || index >= static_cast<long long>(layers->size()) ||
      !(*layers)[static_cast<size_t>(index)].is_object())
    return std::nullopt;
  Json shown = recipe;
  Json &drawn = shown["layers"][static_cast<size_t>(index)];
  for (auto it = drawn.begin(); it != drawn.end();) {
    std::string key = it.key();
    for (char &c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (key != "transfer mode") {
      ++it;
      continue;
    }
    if (it->is_number() && it->get<double>() < 0) return std::nullopt;
    it = drawn.erase(it);
  }
  drawn["Transfer Mode"] = "Replace";
  return shown;
}

void Editor::draw(const httplib::Request &request, httplib::Response &response) {
  guarded(response, [&] {
    const Json body = parseBody(request);
    const std::string name = textMember(body, "session");
    if (name.empty() || name.size() > 64) throw BadRequest("'session' must be 1..64 characters");
    const uint64_t edit = static_cast<uint64_t>(intMember(body, "edit", 0, 1 << 30, 0));
    RenderRequest ask;
    const int previewSide = sideLimit(kMaxPreviewSide);
    ask.width =
        static_cast<int16_t>(intMember(body, "width", 1, previewSide, std::min(512, previewSide)));
    ask.height =
        static_cast<int16_t>(intMember(body, "height", 1, previewSide, std::min(512, previewSide)));
    ask.step = static_cast<int16_t>(intMember(body, "step", 1, 64, 1));
    ask.threads = options_.threads;
    std::shared_ptr<EditSession> session = sessions_.get(name);
    if (!session) throw BadRequest("too many editing sessions");
    // A newer edit supersedes the drawings of older ones, but for the one it
    // spares ("spare": an older edit), which finishes; the page asks for
    // uncompressed pictures ("format": "bmp").
    const uint64_t spare = body.contains("spare")
                               ? static_cast<uint64_t>(intMember(body, "spare", 0, 1 << 30, 0))
                               : EditSession::kNone;
    if (!claimEdit(*session, edit, spare)) {
      response.status = 409;
      return;
    }
    const auto format = body.find("format");
    const bool bmp = format != body.end() && format->is_string() && *format == "bmp";
    const Json &recipe = member(body, "recipe");
    const auto file = body.find("file");
    const std::string *named =
        file != body.end() && file->is_string() ? file->get_ptr<const std::string *>() : nullptr;
    const auto unsaved = body.find("unsaved");
    sessions_.keepRecipe(session, recipe, request.body.size(),
                         unsaved != body.end() && unsaved->is_boolean() && unsaved->get<bool>(),
                         named);
    const std::optional<Json> alone = shownAlone(body, recipe);
    const Json &shown = alone ? *alone : recipe;
    TexturePtr texture = textureOfRecipe(shown, folder_);
    const auto started = std::chrono::steady_clock::now();
    std::optional<std::string> png =
        drawPng(texture.get(), ask, session.get(), edit, &shown, &sessions_,
                bmp ? PreviewFormat::Bmp : PreviewFormat::Png);
    if (!png) {
      response.status = 409;
      return;
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
    response.set_header("X-Qx-Draw-Ms", std::to_string(ms));
    response.set_content(std::move(*png), bmp ? "image/bmp" : "image/png");
  });
}

void Editor::save(const httplib::Request &request, httplib::Response &response) {
  guarded(response, [&] {
    const Json body = parseBody(request);
    const std::string file = textMember(body, "file");
    std::optional<std::string> target = folder_.nameToWrite(file);
    if (!target) throw BadRequest("'" + file + "' is not a file name inside the folder");
    const Format format = outputFormat(file, "");
    TexturePtr texture = textureOfRecipe(member(body, "recipe"), folder_);
    // A file is replaced only when asked: one that appeared since the page
    // looked is not written over unseen.
    if (!replaces(body) && folder_.exists(file)) {
      answerJson(response, {{"error", "'" + file + "' exists already"}, {"exists", {file}}});
      response.status = 409;
      return;
    }
    folder_.writeFile(*target, textureBytes(texture.get(), format, file), file);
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
    // The picture is written as the file a link inside leads to, and the
    // maps beside that file; the answer names the files written.
    std::optional<std::string> target = folder_.nameToWrite(file);
    if (!target) throw BadRequest("'" + file + "' is not a file name inside the folder");
    RenderRequest ask;
    const int exportSide = sideLimit(kMaxExportSide);
    ask.width =
        static_cast<int16_t>(intMember(body, "width", 1, exportSide, std::min(512, exportSide)));
    ask.height =
        static_cast<int16_t>(intMember(body, "height", 1, exportSide, std::min(512, exportSide)));
    ask.threads = options_.threads;
    ask.pictures = PictureCheck::Quiet;
    PictureMaps maps;
    if (auto names = body.find("maps"); names != body.end()) {
      if (!names->is_array() || names->size() > kMapCount)
        throw BadRequest("'maps' must list map names");
      for (const Json &name : *names) {
        const int map = name.is_string() ? mapOfName(name.get<std::string>()) : -1;
        if (map <= QXE_MAP_LIT) throw BadRequest("'maps' names an unknown map");
        for (int m : maps.maps)
          if (m == map) throw BadRequest("'maps' names a map twice");
        maps.maps.push_back(map);
        if (folder_.nameToWrite(mapPath(*target, map)) != mapPath(*target, map))
          throw BadRequest("a map of '" + file + "' cannot be written inside the folder");
      }
    }
    const PictureFormat format = pictureFormat(file, "");
    TexturePtr texture = textureOfRecipe(member(body, "recipe"), folder_);
    DrawHooks hooks;
    hooks.stop = [] { return interruptRequested(); };
    Descriptor dir = folder_.openFolderOf(*target);
    if (!dir) throw BadRequest("'" + file + "' cannot be written inside the folder");
    const size_t slash = target->rfind('/');
    const std::string base = slash == std::string::npos ? *target : target->substr(slash + 1);
    const std::string where = slash == std::string::npos
                                  ? folder_.root()
                                  : folder_.root() + "/" + target->substr(0, slash);
    Json written = Json::array({*target});
    for (int map : maps.maps) written.push_back(mapPath(*target, map));
    if (!replaces(body)) {
      Json exists = Json::array();
      for (const Json &name : written)
        if (folder_.exists(name.get<std::string>())) exists.push_back(name);
      if (!exists.empty()) {
        answerJson(response, {{"error", exists[0].get<std::string>() + " exists already"},
                              {"exists", exists}});
        response.status = 409;
        return;
      }
    }
    // The drawing, with the job's progress and stop when it runs as one.
    auto work = [texture = std::move(texture), ask, base, format, maps, dir = std::move(dir),
                 where](ExportJob *job) {
      DrawHooks hooks;
      hooks.stop = [job] { return interruptRequested() || (job && job->cancel.load()); };
      if (job)
        hooks.progress = [job](DrawStage stage, long done, long total) {
          const double part =
              total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 1.0;
          job->fraction = stage == DrawStage::Drawing ? 0.9 * part : 0.9 + 0.1 * part;
        };
      const OutputFolder out{dir.get(), where};
      drawPicture(texture.get(), ask, base, format, defaultDepth(format), hooks, "export", maps,
                  &out);
    };
    if (auto asJob = body.find("job");
        asJob == body.end() || !asJob->is_boolean() || !asJob->get<bool>()) {
      work(nullptr);
      answerJson(response, {{"written", written}});
      return;
    }
    uint64_t id = 0;
    std::shared_ptr<ExportJob> job = newJob(id);
    if (!job) {
      answerError(response, 429, "too many exports are drawing: wait for one to end");
      return;
    }
    std::lock_guard lock(jobsMutex_);
    job->thread = std::thread([job = job.get(), work = std::move(work), written] {
      std::string error;
      try {
        work(job);
      } catch (const Stopped &) {
        error = job->cancel.load() ? "the export was stopped" : "the server is stopping";
      } catch (const Interrupted &) {
        error = "the server is stopping";
      } catch (const ToolError &e) {
        error = e.what();
      } catch (const std::bad_alloc &) {
        error = "out of memory";
      } catch (const std::exception &e) {
        error = e.what();
      }
      std::lock_guard done(job->mutex);
      if (error.empty()) {
        job->written = written;
        job->fraction = 1;
      } else {
        job->error = error;
      }
      job->done = true;
    });
    answerJson(response, {{"job", id}});
  });
}

std::shared_ptr<ExportJob> Editor::newJob(uint64_t &id) {
  std::lock_guard lock(jobsMutex_);
  size_t running = 0;
  for (const auto &[number, job] : jobs_) running += job->done.load() ? 0 : 1;
  if (running >= kMaxRunningExports) return nullptr;
  // The oldest ended jobs go once more than kMaxKeptExports are kept.
  for (auto it = jobs_.begin(); it != jobs_.end() && jobs_.size() >= kMaxKeptExports;) {
    if (!it->second->done.load()) {
      ++it;
      continue;
    }
    if (it->second->thread.joinable()) it->second->thread.join();
    it = jobs_.erase(it);
  }
  id = nextJob_++;
  auto job = std::make_shared<ExportJob>();
  jobs_.emplace(id, job);
  return job;
}

void Editor::exportProgress(const httplib::Request &request, httplib::Response &response) {
  guarded(response, [&] {
    const std::optional<long long> id = parseInteger(request.get_param_value("job"));
    std::shared_ptr<ExportJob> job;
    {
      std::lock_guard lock(jobsMutex_);
      if (auto found = id ? jobs_.find(static_cast<uint64_t>(*id)) : jobs_.end();
          found != jobs_.end())
        job = found->second;
    }
    if (!job) return answerError(response, 404, "no such export");
    if (request.path == "/api/export-cancel") job->cancel = true;
    const bool done = job->done.load();
    Json answer{{"done", done}, {"fraction", job->fraction.load()}};
    if (done) {
      std::lock_guard lock(job->mutex);
      if (job->error.empty())
        answer["written"] = job->written;
      else
        answer["error"] = job->error;
    }
    answerJson(response, answer);
  });
}

// A file of the folder as a download, opened as every file the server
// reads (never a path outside the folder).
void Editor::download(const httplib::Request &request, httplib::Response &response) {
  guarded(response, [&] {
    const std::string file = request.get_param_value("file");
    if (!ServedFolder::plainName(file)) throw BadRequest("not a file name inside the folder");
    std::string why;
    std::optional<std::string> bytes = folder_.readFile(file, kMaxDownloadBytes, &why);
    if (!bytes)
      return answerError(response, 404,
                         "'" + oneLine(file) + "' cannot be read in the folder: " + why);
    response.set_header("Content-Disposition", "attachment; filename=" + quotedName(file));
    response.set_content(std::move(*bytes), "application/octet-stream");
  });
}

// A small picture of a preset, drawn once and kept (there are only so many
// presets).
void Editor::thumbnail(const httplib::Request &request, httplib::Response &response) {
  guarded(response, [&] {
    const std::string name = request.get_param_value("preset");
    const PresetFile *preset = findPreset(name);
    if (!preset) return answerError(response, 404, "no preset '" + oneLine(name) + "'");
    const std::string key = preset->name;
    {
      std::lock_guard lock(thumbnailsMutex_);
      if (auto found = thumbnails_.find(key); found != thumbnails_.end()) {
        response.set_content(found->second, "image/png");
        return;
      }
    }
    std::vector<Doubt> doubts;
    TexturePtr texture = loadInput("preset:" + key, doubts);
    RenderRequest ask;
    ask.width = ask.height = kThumbnailSide;
    ask.threads = options_.threads;
    ask.pictures = PictureCheck::Quiet;
    std::optional<std::string> png = drawPng(texture.get(), ask, nullptr, 0);
    if (!png) throw ToolError("the thumbnail of '" + key + "' was not drawn");
    std::lock_guard lock(thumbnailsMutex_);
    const std::string &kept = thumbnails_.emplace(key, std::move(*png)).first->second;
    response.set_content(kept, "image/png");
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
    std::optional<std::string> target = folder_.nameToWrite(file);
    if (!target) throw BadRequest("'" + file + "' is not a file name inside the folder");
    checkPictureSize(request.body, file);
    folder_.writeFile(*target, request.body, file);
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
  server.Get(R"(/([a-z0-9_]+(\.module)?\.(js|css|html)))",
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
    size_t skipped = 0;
    Json files = folder_.listing(&skipped);
    answerJson(response, {{"files", files}, {"skipped", skipped}});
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
  server.Get("/api/export-progress",
             [this](const httplib::Request &request, httplib::Response &response) {
               exportProgress(request, response);
             });
  server.Post("/api/export-cancel",
              [this](const httplib::Request &request, httplib::Response &response) {
                exportProgress(request, response);
              });
  server.Get("/api/download", [this](const httplib::Request &request, httplib::Response &response) {
    download(request, response);
  });
  server.Get("/api/thumbnail",
             [this](const httplib::Request &request, httplib::Response &response) {
               thumbnail(request, response);
             });
  // One map of the texture, for the 3D view and the map views.
  server.Post("/api/map", [this](const httplib::Request &request, httplib::Response &response) {
    guarded(response, [&] {
      const Json body = parseBody(request);
      const std::string name = textMember(body, "map");
      const int map = mapOfName(name);
      if (map < 0) throw BadRequest("'map' names no map");
      const int side = sideLimit(1024);
      const auto width =
          static_cast<int16_t>(intMember(body, "width", 1, side, std::min(256, side)));
      const auto height =
          static_cast<int16_t>(intMember(body, "height", 1, side, std::min(256, side)));
      std::shared_ptr<EditSession> session;
      uint64_t edit = 0;
      const Json &recipe = member(body, "recipe");
      if (auto named = body.find("session"); named != body.end() && named->is_string()) {
        session = sessions_.get(named->get<std::string>());
        if (!session) throw BadRequest("too many editing sessions");
        edit = session->latest.load();
        // The page's map view is a preview: it is an edit of the session,
        // superseding older drawings, and keeps the recipe for recovery.
        if (auto unsaved = body.find("unsaved"); unsaved != body.end()) {
          edit = static_cast<uint64_t>(intMember(body, "edit", 0, 1 << 30, 0));
          if (!claimEdit(*session, edit)) {
            response.status = 409;
            return;
          }
          const auto file = body.find("file");
          sessions_.keepRecipe(
              session, recipe, request.body.size(), unsaved->is_boolean() && unsaved->get<bool>(),
              file != body.end() && file->is_string() ? file->get_ptr<const std::string *>()
                                                      : nullptr);
        }
      }
      TexturePtr texture = textureOfRecipe(recipe, folder_);
      // The page's view of the height map stretches its values over black
      // to white and says over which.
      const auto stretch = body.find("stretch");
      const bool stretched = stretch != body.end() && stretch->is_boolean() && stretch->get<bool>();
      MapRange range;
      std::string png =
          drawMapPng(texture.get(), map, width, height, session.get(), edit, stretched, &range);
      if (png.empty()) {
        response.status = 409;
        return;
      }
      if (stretched && mapKind(map).channels == 1) {
        char low[32], high[32];
        std::snprintf(low, sizeof low, "%.9g", static_cast<double>(range.low));
        std::snprintf(high, sizeof high, "%.9g", static_cast<double>(range.high));
        response.set_header("X-Qx-Map-Low", low);
        response.set_header("X-Qx-Map-High", high);
      }
      response.set_content(std::move(png), "image/png");
    });
  });
  server.Post("/api/light", [this](const httplib::Request &request, httplib::Response &response) {
    guarded(response, [&] {
      const Json body = parseBody(request);
      const int most = std::max(8, sideLimit(512));
      const auto side = static_cast<int16_t>(intMember(body, "size", 8, most, std::min(128, most)));
      TexturePtr texture = textureOfRecipe(member(body, "recipe"), folder_);
      response.set_content(drawLightPreview(texture.get(), side), "image/png");
    });
  });
  server.Post(
      "/api/autocolor", [this](const httplib::Request &request, httplib::Response &response) {
        guarded(response, [&] {
          const Json body = parseBody(request);
          const auto layer = static_cast<int16_t>(intMember(body, "layer", 0, 1000, 0));
          const auto mode = static_cast<int16_t>(intMember(body, "mode", 0, 16, 0));
          // The map's two colours: the layer's own, or those given.
          std::optional<QX_Rgba> colours[2];
          for (int i = 0; i < 2; ++i)
            if (auto given = body.find(i == 0 ? "colour1" : "colour2"); given != body.end()) {
              if (given->is_string()) colours[i] = parseHexColor(given->get<std::string>());
              if (!colours[i])
                throw BadRequest(std::string(i == 0 ? "'colour1'" : "'colour2'") +
                                 " must be a colour such as \"#ff8000\"");
            }
          TexturePtr texture = textureOfRecipe(member(body, "recipe"), folder_);
          applyAutoColor(texture.get(), layer, mode, colours[0] ? &*colours[0] : nullptr,
                         colours[1] ? &*colours[1] : nullptr);
          answerJson(response, {{"recipe", textureToRecipe(texture.get(), true)}});
        });
      });
  server.Post("/api/upload", [this](const httplib::Request &request, httplib::Response &response) {
    upload(request, response);
  });
}

// The recovery files of the unsaved edits, written once, whichever comes
// first: the end of the server or a second stop signal.
class Recovery {
public:
  explicit Recovery(Editor &editor) : editor_(editor) {}

  void keep() {
    std::lock_guard lock(mutex_);
    if (kept_) return;
    kept_ = true;
    for (const std::string &file : editor_.sessions().writeRecovery())
      std::fprintf(stderr, "qxtex serve: unsaved edits kept in %s\n", file.c_str());
  }

private:
  Editor &editor_;
  std::mutex mutex_;
  bool kept_ = false;
};

// What the thread of the stop signals may touch while the server lives.
std::mutex gServing;
bool gServed = false; // under gServing: the server's objects are gone

} // namespace

struct EditorRoutes::State {
  State(const ServeOptions &o, const std::string &token) : options(o), editor(options, token) {
    server.set_payload_max_length(kMaxBody);
    editor.route(server);
    limits.bodyBytes = kMaxBody;
  }
  ServeOptions options;
  Editor editor;
  RoutedServer server;
  FrontLimits limits;
};

EditorRoutes::EditorRoutes(const ServeOptions &options, const std::string &token)
    : state_(std::make_unique<State>(options, token)) {}

EditorRoutes::~EditorRoutes() = default;

std::string EditorRoutes::answer(const std::string &request) {
  const size_t end = request.find("\r\n\r\n");
  if (end == std::string::npos || end > state_->limits.headBytes) return "";
  RequestHead head;
  std::optional<EarlyAnswer> early = parseHead(request, end, state_->limits, head);
  if (!early) early = state_->editor.admitHead(head);
  if (early) return std::to_string(early->status) + " " + early->body;
  std::string bytes =
      request.substr(0, end + 4 + std::min(head.contentLength, request.size() - end - 4));
  std::string out;
  state_->server.answerInto(bytes, out);
  return out;
}

void runEditorServer(const ServeOptions &options) {
  // Pictures and caches are large blocks that come and go: each is mapped
  // on its own and given back to the system when freed, so that what the
  // sessions' budget frees leaves the process (the allocator's adaptive
  // threshold would keep them in its heaps).
  mallopt(M_MMAP_THRESHOLD, 256 << 10);
  installServedPictureReader();
  const std::string token = randomToken();
  // The stop signals are taken on a thread of their own (below): every
  // thread of the server, the drawings' included, starts with them held.
  sigset_t stops;
  stopSignals(&stops);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  Editor editor(options, token);
  RoutedServer server;
  server.set_payload_max_length(kMaxBody);
  editor.route(server);
  FrontLimits limits;
  limits.bodyBytes = kMaxBody;
  HttpFront front(server, limits,
                  [&editor](const RequestHead &head) { return editor.admitHead(head); });
  const int port = front.bind(options.host, options.port);
  if (port <= 0)
    fail(options.host, options.port ? "cannot listen at port " + std::to_string(options.port)
                                    : std::string("cannot listen at any port"));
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
  BrowserLauncher browser;
  if (!options.noOpen) browser.open(address);

  // A first stop signal asks the server to stop; it then keeps the unsaved
  // edits. A second one keeps them too, at once, and ends the tool.
  installInterruptHandler();
  Recovery recovery(editor);
  std::thread signals([&] {
    for (bool first = true;; first = false) {
      int signal = 0;
      if (sigwait(&stops, &signal) != 0) continue;
      if (first) {
        requestStop(signal);
        std::lock_guard lock(gServing);
        if (!gServed) front.stop();
        continue;
      }
      {
        std::lock_guard lock(gServing);
        if (!gServed) {
          recovery.keep();
          browser.close();
        }
      }
      removeTemporaries();
      std::fputs(stopMessage(signal), stderr);
      std::fflush(stderr);
      std::_Exit(128 + signal);
    }
  });
  signals.detach();
  front.run();
  recovery.keep();
  {
    std::lock_guard lock(gServing);
    browser.close();
    gServed = true;
  }
  checkInterrupt();
}

} // namespace qxtex
