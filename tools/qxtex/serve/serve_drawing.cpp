#include "serve_drawing.h"

#include "attr_catalog.h"
#include "drawing.h"
#include "errors.h"
#include "map_table.h"
#include "output_file.h"
#include "pbr_maps.h"
#include "picture_bounds.h"
#include "png_writer.h"
#include "serve_pictures.h"
#include "signals.h"
#include "values.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <unistd.h>

namespace qxtex {
namespace {

constexpr size_t kMaxSessions = 64;
// Enough of a picture file to find its size in (a JPEG's frame may follow
// large metadata).
constexpr size_t kPictureHeadBytes = 1 << 20;

// A preview stops for a stop signal, and as soon as a newer edit of its
// session has superseded it.
DrawHooks previewHooks(const EditSession *session, uint64_t edit) {
  DrawHooks hooks;
  hooks.stop = [session, edit] { return interruptRequested() || superseded(session, edit); };
  return hooks;
}

// The picture names of the texture's Image Map layers and Bump Map must
// name files inside the folder (or nothing): the files the library asks the
// opener for (serve_pictures.h), told early and by name. The opener holds
// to the same rules when the drawing starts, whatever happened in between.
void checkPictures(QX_Texture *texture, const ServedFolder &folder) {
  std::vector<Place> places{{Where::Bump, 0}};
  const int16_t layers = QX_CountColorLayers(texture);
  for (int16_t i = 0; i < layers; ++i) places.push_back({Where::Layer, i});
  for (const Place &place : places) {
    const Attr *attr = findAttr(place.where, "Picture File");
    if (!attr) continue;
    std::optional<Value> value = readAttr(texture, place, *attr);
    if (!value) continue;
    const std::string *name = std::get_if<std::string>(&*value);
    if (!name || name->empty()) continue;
    char final[QXE_PICTURE_NAME_BYTES];
    const std::string prefix = folder.root() == "/" ? "/" : folder.root() + "/";
    Descriptor file;
    if (QXE_ResolvePictureName(texture, name->c_str(), final, sizeof final) == QX_OK &&
        std::string_view(final).starts_with(prefix))
      file = folder.openToRead(final + prefix.size());
    if (!file)
      fail(describe(place), "the picture '" + *name + "' is not a file of the served folder");
    // What its header says it unpacks to, before anything decodes it.
    std::string head(kPictureHeadBytes, '\0');
    const ssize_t got = ::read(file.get(), head.data(), head.size());
    head.resize(got > 0 ? static_cast<size_t>(got) : 0);
    checkPictureSize(head, *name, false);
  }
}

} // namespace

void checkPictureSize(std::string_view bytes, const std::string &name, bool known) {
  const std::optional<PictureSize> size = pictureSize(bytes);
  if (!size) {
    if (known) throw ToolError("'" + name + "' is not a PNG, JPEG or BMP picture");
    return;
  }
  if (size->width * size->height > kMaxPicturePixels)
    throw ToolError("the picture '" + name + "' is " + std::to_string(size->width) + " x " +
                    std::to_string(size->height) +
                    " pixels; the editor takes pictures of at most 4096 x 4096 (16.8 million "
                    "pixels)");
}

std::shared_ptr<EditSession> SessionTable::get(const std::string &name) {
  std::lock_guard lock(mutex_);
  auto found = sessions_.find(name);
  if (found != sessions_.end()) {
    found->second->used = std::chrono::steady_clock::now();
    return found->second;
  }
  if (sessions_.size() >= kMaxSessions) forgetOldest();
  if (sessions_.size() >= kMaxSessions) return nullptr;
  auto session = std::make_shared<EditSession>();
  session->used = std::chrono::steady_clock::now();
  sessions_.emplace(name, session);
  return session;
}

void SessionTable::forgetOldest() {
  auto oldest = sessions_.end();
  for (auto it = sessions_.begin(); it != sessions_.end(); ++it) {
    if (it->second.use_count() != 1) continue; // in use by a request
    if (oldest == sessions_.end() || it->second->used < oldest->second->used) oldest = it;
  }
  if (oldest == sessions_.end()) return;
  EditSession &session = *oldest->second;
  {
    std::lock_guard sessionLock(session.mutex);
    if (session.unsaved && !session.recipe.is_null()) {
      const std::string file = recover(session, recovered_);
      if (file.empty()) return; // its edits are not dropped without a trace
      std::fprintf(stderr, "qxtex serve: an idle page's unsaved edits kept in %s\n", file.c_str());
    }
    recipeBytes_ -= std::min(recipeBytes_, session.recipeBytes);
  }
  cacheBytes_ -= std::min(cacheBytes_.load(), session.cachedBytes);
  sessions_.erase(oldest);
}

bool SessionTable::reserveCache(EditSession &session, size_t bytes) {
  if (bytes > cacheBudget_) return false;
  std::lock_guard lock(mutex_);
  while (cacheBytes_.load() + bytes > cacheBudget_) {
    // The caches of the session used longest ago that is not drawing.
    EditSession *oldest = nullptr;
    for (auto &[name, other] : sessions_) {
      if (other.get() == &session || other->cachedBytes == 0) continue;
      if (!oldest || other->used < oldest->used) oldest = other.get();
    }
    if (!oldest) return false;
    std::unique_lock drawing(oldest->drawing, std::try_to_lock);
    if (!drawing) {
      // Drawing now: its caches are in use; try the others first.
      bool freed = false;
      for (auto &[name, other] : sessions_) {
        if (other.get() == &session || other->cachedBytes == 0) continue;
        std::unique_lock busy(other->drawing, std::try_to_lock);
        if (!busy) continue;
        other->cached.reset();
        other->slotLayers.clear();
        cacheBytes_ -= std::min(cacheBytes_.load(), other->cachedBytes);
        other->cachedBytes = 0;
        freed = true;
        break;
      }
      if (!freed) return false;
      continue;
    }
    oldest->cached.reset();
    oldest->slotLayers.clear();
    cacheBytes_ -= std::min(cacheBytes_.load(), oldest->cachedBytes);
    oldest->cachedBytes = 0;
  }
  cacheBytes_ += bytes;
  session.cachedBytes = bytes;
  return true;
}

void SessionTable::releaseCache(EditSession &session) {
  cacheBytes_ -= std::min(cacheBytes_.load(), session.cachedBytes);
  session.cachedBytes = 0;
}

void SessionTable::keepRecipe(const std::shared_ptr<EditSession> &session, const Json &recipe,
                              size_t bytes, bool unsaved, const std::string *file) {
  std::lock_guard lock(mutex_);
  {
    std::lock_guard sessionLock(session->mutex);
    recipeBytes_ -= std::min(recipeBytes_, session->recipeBytes);
    session->recipe = recipe;
    session->recipeBytes = bytes;
    recipeBytes_ += bytes;
    session->unsaved = unsaved;
    if (file) session->file = *file;
  }
  while (recipeBytes_ > recipeBudget_ && sessions_.size() > 1) {
    const size_t before = sessions_.size();
    forgetOldest();
    if (sessions_.size() == before) break;
  }
}

std::string SessionTable::recover(EditSession &session, int &number) {
  std::string file;
  std::optional<std::string> path;
  for (; number < 1000 && !path; ++number) {
    file = "qxtex-recovery-" + std::to_string(number) + ".json";
    if (!folder_.exists(file)) path = folder_.nameToWrite(file);
  }
  if (!path) return "";
  Json recovered = session.recipe;
  if (!session.file.empty()) recovered["description"] = "Unsaved edits of " + session.file;
  try {
    folder_.writeFile(*path, recipeText(recovered), file);
  } catch (const ToolError &) {
    return "";
  }
  session.unsaved = false;
  return file;
}

std::vector<std::string> SessionTable::writeRecovery() {
  std::vector<std::string> written;
  std::lock_guard lock(mutex_);
  for (auto &[name, session] : sessions_) {
    std::lock_guard sessionLock(session->mutex);
    if (!session->unsaved || session->recipe.is_null()) continue;
    const std::string file = recover(*session, recovered_);
    if (file.empty()) break;
    written.push_back(file);
  }
  return written;
}

TexturePtr textureOfRecipe(const Json &recipe, const ServedFolder &folder) {
  // Far more layers than editing needs would make every drawing slow to
  // start and to stop: such a recipe is refused before anything is made.
  if (recipe.is_object())
    if (auto layers = recipe.find("layers");
        layers != recipe.end() && layers->is_array() && layers->size() > kMaxServedLayers)
      fail("recipe", "the editor draws at most " + std::to_string(kMaxServedLayers) +
                         " layers; this recipe has " + std::to_string(layers->size()));
  TexturePtr texture = recipeToTexture(recipe, "recipe");
  if (QXE_SetPictureFolder(texture.get(), folder.root().c_str()) != QX_OK ||
      openPicturesInside(texture.get(), folder) != QX_OK)
    fail("recipe", "the served folder's name is too long for pictures");
  checkPictures(texture.get(), folder);
  return texture;
}

namespace {

// The rows of map as PNG bytes.
std::string pngOf(QX_PixMap *map, int16_t width, int16_t height) {
  return pngBytes(width, height, "preview", PngLayout(8), 0, true, [&](PngWriter &writer) {
    forEachRow(map, height, [&](const unsigned char *row) { writer.writeRow(row); });
  });
}

} // namespace

std::string drawLightPreview(QX_Texture *texture, int16_t side) {
  PixMapPtr map(QX_AllocPixMap(side, side));
  if (!map) fail("light preview", "out of memory for the picture");
  // A drawing with caches draws the light preview into the light slot.
  if (!QX_AllocCaches(map.get(), QX_CountColorLayers(texture)))
    fail("light preview", "out of memory for the caches");
  struct Caches {
    QX_PixMap *map;
    ~Caches() { QX_FreeCaches(map); }
  } caches{map.get()};
  drawWhole(texture, map.get(), 1, 0, previewHooks(nullptr, 0), "light preview");
  QX_PixMap *light = QX_GetLayerCache(map.get(), -3);
  if (!light) fail("light preview", "the drawing left no light preview");
  return pngOf(light, side, side);
}

std::string drawMapPng(QX_Texture *texture, int map, int16_t width, int16_t height,
                       const EditSession *session, uint64_t edit, bool stretched, MapRange *range) {
  const MapKind &kind = mapKind(map);
  stretched = stretched && kind.channels == 1;
  PixMapPtr pixmap(QX_AllocPixMap(width, height));
  if (!pixmap) fail("map", "out of memory for the picture");
  const int64_t rowBytes = int64_t{width} * kind.channels;
  const size_t count = static_cast<size_t>(rowBytes * height);
  std::vector<unsigned char> samples(count);
  std::vector<float> values(stretched ? count : 0);
  try {
    // The host's maps (roughness, metallic, ao) are worked out from the same drawing.
    const WholeMap out = stretched ? WholeMap{map, values.data(), QXE_SAMPLES_FLOAT,
                                              static_cast<int64_t>(rowBytes * sizeof(float))}
                                   : WholeMap{map, samples.data(), QXE_SAMPLES_UINT8, rowBytes};
    drawWholeMaps(texture, pixmap.get(), width, height, 1, 0, previewHooks(session, edit), "map",
                  PictureCheck::Quiet, {out});
  } catch (const Stopped &) {
    if (superseded(session, edit)) return "";
    throw;
  }
  if (stretched) {
    MapRange found{0, 0};
    if (!values.empty()) {
      const auto [low, high] = std::minmax_element(values.begin(), values.end());
      found = {*low, *high};
    }
    const float span = found.high - found.low;
    for (size_t i = 0; i < count; ++i) {
      const float v = span > 0 ? (values[i] - found.low) / span : 1.0f;
      samples[i] = static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    }
    if (range) *range = found;
  }
  return pngBytes(width, height, "map", PngLayout(8, kind.channels, false), 0, kind.colour,
                  [&](PngWriter &writer) {
                    for (int16_t y = 0; y < height; ++y)
                      writer.writeSamples(samples.data() + static_cast<size_t>(rowBytes) * y);
                  });
}

void applyAutoColor(QX_Texture *texture, int16_t layer, int16_t mode, const QX_Rgba *colour1,
                    const QX_Rgba *colour2) {
  if (layer < 0 || layer >= QX_CountColorLayers(texture)) fail("colour map", "no such layer");
  if (mode < 0 || mode > 16) fail("colour map", "the automatic modes are 0 to 16");
  QX_Rgba colours[2]{};
  const int16_t ids[2] = {QX_ATTR_FOREGROUND, QX_ATTR_BACKGROUND};
  for (int i = 0; i < 2; ++i)
    if (QX_GetAttr(texture, layer, 0, ids[i], &colours[i]) == 0) // -1: done
      fail("colour map", "cannot read the layer's colours");
  if (colour1) colours[0] = *colour1;
  if (colour2) colours[1] = *colour2;
  QX_AutoColor(texture, layer, &colours[0], &colours[1], mode);
}

namespace {

constexpr int16_t kMaxCachedLayers = 15; // what QX_AllocCaches gives slots for

// The recipe without what the layer caches do not hold (the lighting and
// the lights shade the composited colour); any other change than a layer's
// own makes every slot dirty.
std::string restOf(const Json &recipe) {
  if (!recipe.is_object()) return recipe.dump();
  Json rest = recipe;
  rest.erase("layers");
  rest.erase("lighting");
  rest.erase("lights");
  return rest.dump();
}

// The bytes of a BMP file of map: a file header before a copy of the map's
// DIB (its info header and its rows, bottom-up, as a BMP holds them).
std::string bmpOf(QX_PixMap *map) {
  void *block = nullptr;
  QX_GetPlatformBuffer(map, &block);
  const auto *dib = static_cast<const unsigned char *>(block);
  const auto field = [dib](int at) {
    return uint32_t{dib[at]} | uint32_t{dib[at + 1]} << 8 | uint32_t{dib[at + 2]} << 16 |
           uint32_t{dib[at + 3]} << 24;
  };
  constexpr size_t kFileHeaderBytes = 14;
  const size_t dibBytes = size_t{field(0)} + field(20); // the info header and the rows
  std::string bmp(kFileHeaderBytes + dibBytes, '\0');
  const auto put = [&bmp](size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) bmp[at + i] = static_cast<char>(v >> (8 * i));
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put(2, static_cast<uint32_t>(bmp.size()));
  put(10, static_cast<uint32_t>(kFileHeaderBytes + field(0)));
  std::memcpy(bmp.data() + kFileHeaderBytes, dib, dibBytes);
  return bmp;
}

std::string pictureOf(QX_PixMap *map, const RenderRequest &ask, PreviewFormat format) {
  return format == PreviewFormat::Bmp ? bmpOf(map) : pngOf(map, ask.width, ask.height);
}

// Draws a preview into map; false when a newer edit stopped it.
bool drawPreview(QX_Texture *texture, QX_PixMap *map, const RenderRequest &ask,
                 const EditSession *session, uint64_t edit) {
  try {
    drawWhole(texture, map, ask.step, ask.threads, previewHooks(session, edit), "preview");
  } catch (const Stopped &) {
    if (superseded(session, edit)) return false;
    throw;
  }
  return true;
}

// A whole preview through the session's caches.
std::optional<std::string> drawCached(QX_Texture *texture, const RenderRequest &ask,
                                      SessionTable &table, EditSession &session, uint64_t edit,
                                      const Json &recipe, PreviewFormat format) {
  std::lock_guard lock(session.drawing);
  if (superseded(&session, edit)) return std::nullopt;
  const int16_t layers = QX_CountColorLayers(texture);
  if (!session.cached || session.cachedWidth != ask.width || session.cachedHeight != ask.height ||
      session.slotLayers.size() != static_cast<size_t>(layers)) {
    session.cached.reset();
    session.slotLayers.clear();
    table.releaseCache(session);
    if (layers > kMaxCachedLayers) return std::nullopt;
    // The picture and a slot for each layer and the light preview: about 4
    // bytes a pixel each (a colour and an alpha).
    const size_t bytes = size_t{4} * static_cast<size_t>(ask.width) *
                         static_cast<size_t>(ask.height) * static_cast<size_t>(layers + 2);
    if (!table.reserveCache(session, bytes)) return std::nullopt;
    PixMapPtr map(QX_AllocPixMap(ask.width, ask.height));
    if (!map || !QX_AllocCaches(map.get(), layers)) {
      table.releaseCache(session);
      return std::nullopt;
    }
    session.cached = std::move(map);
    session.cachedWidth = ask.width;
    session.cachedHeight = ask.height;
    session.slotLayers.assign(static_cast<size_t>(layers), "");
  }
  QX_PixMap *map = session.cached.get();
  const std::string rest = restOf(recipe);
  const bool allDirty = rest != session.cachedRest;
  session.cachedRest = rest;
  const Json *list = recipe.is_object() && recipe.contains("layers") ? &recipe["layers"] : nullptr;
  std::vector<std::string> drawn(static_cast<size_t>(layers));
  for (int16_t i = 0; i < layers; ++i) {
    auto &slot = session.slotLayers[static_cast<size_t>(i)];
    drawn[static_cast<size_t>(i)] =
        list && list->is_array() && static_cast<size_t>(i) < list->size() ? (*list)[i].dump() : "";
    if (allDirty || slot.empty() || slot != drawn[static_cast<size_t>(i)]) {
      QX_SetCacheDirty(map, i, 1);
      slot.clear();
    }
  }
  // Each sample of a drawing starts from the map's pixel: a new picture
  // starts black.
  QX_ClearPixMap(map);
  if (!drawPreview(texture, map, ask, &session, edit) || superseded(&session, edit))
    return std::nullopt;
  // A completed drawing leaves the slots of the layers in view clean.
  for (int16_t i = 0; i < layers; ++i)
    if (!QX_IsCacheDirty(map, i))
      session.slotLayers[static_cast<size_t>(i)] = drawn[static_cast<size_t>(i)];
  return pictureOf(map, ask, format);
}

} // namespace

std::optional<std::string> drawPng(QX_Texture *texture, const RenderRequest &ask,
                                   EditSession *session, uint64_t edit, const Json *recipe,
                                   SessionTable *table, PreviewFormat format) {
  if (session && recipe && table && ask.step == 1) {
    std::optional<std::string> png =
        drawCached(texture, ask, *table, *session, edit, *recipe, format);
    if (png || superseded(session, edit)) return png;
    // Without caches (too many layers, out of memory) it is drawn as below.
  }
  PixMapPtr map(QX_AllocPixMap(ask.width, ask.height));
  if (!map) fail("preview", "out of memory for the picture");
  if (!drawPreview(texture, map.get(), ask, session, edit) || superseded(session, edit))
    return std::nullopt;
  return pictureOf(map.get(), ask, format);
}

} // namespace qxtex
