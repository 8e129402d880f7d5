// The editor's drawings: a recipe drawn into PNG bytes on the library's
// threads, for one editing session (a tab of the page) at a time. A session
// numbers its edits; a drawing stops as soon as a newer edit of its session
// has arrived, so that the preview always follows the latest edit.
#pragma once

#include "drawing.h"
#include "handles.h"
#include "recipe.h"
#include "serve_files.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace qxtex {

// One editing session: the number of its latest edit and, for the recovery
// file, its latest recipe and whether it was saved since.
struct EditSession {
  std::atomic<uint64_t> latest{0};
  std::mutex mutex; // guards the fields below
  std::string file;
  Json recipe;
  bool unsaved = false;

  // The whole previews of the session are drawn into one pixel map with
  // layer caches, so that an edit of one layer redraws only that layer: each
  // clean slot remembers the recipe of the layer it holds ("" when unknown),
  // and the slots serve only while the rest of the recipe stays as it was.
  std::mutex drawing; // guards the fields below
  PixMapPtr cached;
  int16_t cachedWidth = 0, cachedHeight = 0;
  std::vector<std::string> slotLayers;
  std::string cachedRest;
};

class SessionTable {
public:
  // The session of that name (made on first use); null once there are too many.
  std::shared_ptr<EditSession> get(const std::string &name);
  // Writes the recipe of every session with unsaved edits into folder, as
  // qxtex-recovery-N.json; answers the names written.
  std::vector<std::string> writeRecovery(const ServedFolder &folder);

private:
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<EditSession>> sessions_;
};

// The texture of a recipe, its pictures looked up inside folder; throws a
// ToolError when the recipe is wrong or names a picture outside the folder.
TexturePtr textureOfRecipe(const Json &recipe, const ServedFolder &folder);

// Draws texture as asked (its size, step and threads) and answers the PNG bytes; nullopt when the
// drawing was stopped because session's latest edit is no longer edit. Throws a ToolError when
// memory runs out. A whole drawing (step 1) of a session whose recipe is given goes through the
// session's layer caches.
std::optional<std::string> drawPng(QX_Texture *texture, const RenderRequest &ask,
                                   EditSession *session, uint64_t edit,
                                   const Json *recipe = nullptr);

// The light preview of texture, side x side pixels: a flat grey surface lit
// by its lights and lighting alone, as PNG bytes. Throws a ToolError.
std::string drawLightPreview(QX_Texture *texture, int16_t side);

// The texture's layer given the automatic colour map of mode 0..16, made
// from its foreground and background colours. Throws a ToolError.
void applyAutoColor(QX_Texture *texture, int16_t layer, int16_t mode);

} // namespace qxtex
