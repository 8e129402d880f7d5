// The editor's drawings: a recipe drawn into PNG bytes on the library's
// threads, for one editing session (a tab of the page) at a time. A session
// numbers its edits; a drawing stops as soon as a newer edit of its session
// has arrived (unless that edit spares it), so that the preview follows the
// latest edit.
#pragma once

#include "drawing.h"
#include "handles.h"
#include "recipe.h"
#include "serve_files.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace qxtex {

// One editing session: the number of its latest edit and, for the recovery
// file, its latest recipe and whether it was saved since.
struct EditSession {
  std::atomic<uint64_t> latest{0};
  // Drawings of edits older than stopBefore stop, but for the drawing of
  // spared: an edit may spare one older edit's drawing already running, as
  // a page in the middle of a drag would rather see that edit whole than
  // wait for the newest.
  static constexpr uint64_t kNone = ~uint64_t{0};
  std::atomic<uint64_t> stopBefore{0};
  std::atomic<uint64_t> spared{kNone};
  std::mutex mutex; // guards the fields below
  std::string file;
  Json recipe;
  size_t recipeBytes = 0; // what the recipe took as text, for the budget
  bool unsaved = false;
  std::chrono::steady_clock::time_point used; // the latest request of the session

  // The whole previews of the session are drawn into one pixel map with
  // layer caches, so that an edit of one layer redraws only that layer: each
  // clean slot remembers the recipe of the layer it holds ("" when unknown),
  // and the slots serve only while the rest of the recipe stays as it was.
  std::mutex drawing; // guards the fields below
  PixMapPtr cached;
  int16_t cachedWidth = 0, cachedHeight = 0;
  std::vector<std::string> slotLayers;
  std::string cachedRest;
  size_t cachedBytes = 0; // what the cached pixel map and its caches hold
};

// The editing sessions and the memory they keep. Their previews' pixel maps
// and layer caches share one budget: a session that needs more room takes
// it from the caches of the sessions used longest ago (which then draw their
// next preview whole). When there are too many sessions, the one used
// longest ago is forgotten, its unsaved recipe first written to a recovery
// file.
class SessionTable {
public:
  SessionTable(const ServedFolder &folder, size_t cacheBudget, size_t recipeBudget)
      : folder_(folder), cacheBudget_(cacheBudget), recipeBudget_(recipeBudget) {}

  // The session of that name (made on first use); null once there are too
  // many that are in use.
  std::shared_ptr<EditSession> get(const std::string &name);
  // Takes bytes of the cache budget for session (whose drawing mutex the
  // caller holds), dropping other sessions' caches as needed; false when
  // there is no room even so.
  bool reserveCache(EditSession &session, size_t bytes);
  // Gives back what session's caches took (the caller holds its drawing mutex).
  void releaseCache(EditSession &session);
  // Notes the recipe a session keeps, and what its text took; forgets the
  // sessions used longest ago while the recipes take more than their budget.
  void keepRecipe(const std::shared_ptr<EditSession> &session, const Json &recipe, size_t bytes,
                  bool unsaved, const std::string *file);
  // Writes the recipe of every session with unsaved edits into the folder,
  // as qxtex-recovery-N.json; answers the names written.
  std::vector<std::string> writeRecovery();
  // The bytes the caches take now.
  size_t cacheBytes() const { return cacheBytes_.load(); }

private:
  // Writes one recovery file for session (whose mutex the caller holds);
  // answers its name, or "" when none could be written.
  std::string recover(EditSession &session, int &number);
  void forgetOldest(); // with mutex_ held

  const ServedFolder &folder_;
  const size_t cacheBudget_, recipeBudget_;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<EditSession>> sessions_;
  std::atomic<size_t> cacheBytes_{0};
  size_t recipeBytes_ = 0; // under mutex_
  int recovered_ = 1;      // under mutex_: the number the next recovery file tries first
};

// Refuses, with a ToolError, a picture whose header (the first bytes of its
// file) says it unpacks to more than kMaxPicturePixels, and with known one
// that is no PNG, JPEG or BMP at all.
void checkPictureSize(std::string_view bytes, const std::string &name, bool known = true);

// The layers a recipe sent to the server may have.
constexpr size_t kMaxServedLayers = 1000;

// The texture of a recipe, its pictures looked up inside folder; throws a
// ToolError when the recipe is wrong or names a picture outside the folder.
TexturePtr textureOfRecipe(const Json &recipe, const ServedFolder &folder);

// Whether the drawings of edit are to stop: a newer edit of session has
// arrived that does not spare them.
inline bool superseded(const EditSession *session, uint64_t edit) {
  return session && session->stopBefore.load() > edit && session->spared.load() != edit;
}

// The pictures a preview comes as: PNG, or an uncompressed BMP (a copy of
// the drawing's pixel map, for the page, which shows it without decoding).
enum class PreviewFormat { Png, Bmp };

// Draws texture as asked (its size, step and threads) and answers the picture's bytes (PNG unless
// format says otherwise); nullopt when the drawing was stopped because a newer edit of session
// superseded edit. Throws a ToolError when memory runs out. A whole drawing (step 1) of a session
// whose recipe is given goes through the session's layer caches, within the table's budget.
std::optional<std::string> drawPng(QX_Texture *texture, const RenderRequest &ask,
                                   EditSession *session, uint64_t edit,
                                   const Json *recipe = nullptr, SessionTable *table = nullptr,
                                   PreviewFormat format = PreviewFormat::Png);

// The values a map view stretches over black to white.
struct MapRange {
  float low = 0, high = 1;
};

// One map of texture (QXE_MAP_*) as an 8-bit PNG: colour maps in sRGB, data
// maps without a colour chunk. "" when a newer edit of session stopped it.
// With stretched, a one-channel map is drawn in float and its lowest to
// highest value shown as black to white (a relief a few steps deep becomes
// visible); range then receives those values.
std::string drawMapPng(QX_Texture *texture, int map, int16_t width, int16_t height,
                       const EditSession *session, uint64_t edit, bool stretched = false,
                       MapRange *range = nullptr);

// The light preview of texture, side x side pixels: a flat grey surface lit
// by its lights and lighting alone, as PNG bytes. Throws a ToolError.
std::string drawLightPreview(QX_Texture *texture, int16_t side);

// The texture's layer given the automatic colour map of mode 0..16, made
// from its foreground and background colours, or from colour1 and colour2
// where given (each replaces the layer's own). Throws a ToolError.
void applyAutoColor(QX_Texture *texture, int16_t layer, int16_t mode,
                    const QX_Rgba *colour1 = nullptr, const QX_Rgba *colour2 = nullptr);

} // namespace qxtex
