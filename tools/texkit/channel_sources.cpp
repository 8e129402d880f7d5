/*
 * Keeps, beside each main texture, the recipes its roughness, metallic and ao maps are drawn from.
 * setChannelSources checks and stores them, resolveChannelFiles swaps file names for the recipes
 * read from them, and drawChannel builds a texture from one, gives it the main texture's seeds and
 * tiling, and turns its picture into grey values. The table is keyed by the texture's address and
 * guarded by gMutex. A stored Sources is not modified: a change stores a new copy, so a drawing
 * can go on with the one it holds. An entry stays until releaseChannelSources erases it.
 */
#include "channel_sources.h"

#include "drawing.h"
#include "errors.h"
#include "handles.h"
#include "presets.h"
#include "recipe.h"
#include "seeds.h"
#include "texture_io.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <unordered_map>
#include <utility>

namespace qxtex {
namespace {

struct Channel {
  int map = 0;
  std::string key;  // "channels.roughness"
  Json recipe;      // the channel's recipe; null while it names a file
  std::string file; // the file it names, until read
};

struct Sources {
  Json given = Json::object(); // "channels" as the recipe gave it
  std::vector<Channel> channels;
  std::vector<uint64_t> seeds; // applied to the main texture, in turn
};

using SourcesPtr = std::shared_ptr<const Sources>;

std::mutex gMutex;
std::unordered_map<QX_Texture *, SourcesPtr> gSources;

// The shared pointer keeps the Sources alive after the lock is dropped, even if the entry is
// replaced or erased meanwhile. Null means that the texture has no channels.
SourcesPtr sourcesOf(QX_Texture *texture) {
  std::lock_guard lock(gMutex);
  auto it = gSources.find(texture);
  return it == gSources.end() ? nullptr : it->second;
}

void keep(QX_Texture *texture, SourcesPtr sources) {
  std::lock_guard lock(gMutex);
  gSources[texture] = std::move(sources);
}

std::string contextOf(const std::string &origin, const std::string &key) {
  return origin.empty() ? key : origin + ": " + key;
}

// A channel's recipe must not give channels of its own.
const Json &noNesting(const Json &recipe, const std::string &context) {
  if (recipe.is_object() && recipe.contains("channels"))
    fail(context, "a channel's texture cannot have \"channels\" of its own");
  return recipe;
}

// A relative name of files within a folder: no absolute name, no empty,
// "." or ".." part.
bool plainName(const std::string &name) {
  if (name.empty() || name.front() == '/' || name.size() > PATH_MAX) return false;
  size_t start = 0;
  // The test is <= so that the empty part after a final slash is seen too: "a/" gives "a" and then
  // "", and is refused.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

std::optional<std::string> realPath(const std::string &path) {
  char *real = ::realpath(path.c_str(), nullptr);
  if (!real) return std::nullopt;
  std::string out = real;
  std::free(real);
  return out;
}

std::string folderOf(QX_Texture *texture) {
  const char *folder = QXE_GetPictureFolder(texture);
  return folder && *folder ? folder : ".";
}

// Whether path, with its links followed, lies inside the folder root (itself
// resolved).
bool inside(const std::string &root, const std::string &path) {
  std::optional<std::string> real = realPath(path);
  if (!real) return false;
  // The slash at the end keeps a sibling out: with root "/tex", the file "/textures/a" does not
  // start with "/tex/". The root "/" already ends in one.
  const std::string prefix = root == "/" ? "/" : root + "/";
  return real->starts_with(prefix);
}

// The first character that is not blank decides; empty or blank content does not count as a
// recipe.
bool looksLikeRecipe(const std::string &bytes) {
  for (char c : bytes) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    return c == '{';
  }
  return false;
}

// The recipe of the file a channel names, from folder.
Json readChannelFile(const std::string &folder, const Channel &channel,
                     const std::string &context) {
  const std::optional<std::string> root = realPath(folder);
  if (!root) fail(context, "the folder '" + folder + "' it is taken from cannot be found");
  const std::string path = (folder == "/" ? "" : folder) + "/" + channel.file;
  // stat comes before the folder check because inside also answers false for a missing file, which
  // would then be reported as leading out of the folder.
  struct stat info;
  if (stat(path.c_str(), &info) != 0) fail(context, "no file '" + channel.file + "'");
  if (!inside(*root, path))
    fail(context, "'" + channel.file + "' leads out of the folder '" + folder + "'");
  std::string bytes;
  try {
    bytes = readInput(path);
  } catch (const ToolError &e) {
    // Thrown again with the channel's context, so that the message names the channel that asked
    // for the file.
    fail(context, e.what());
  }
  // noNesting returns a reference to the parsed temporary; returning Json by value copies it
  // before the temporary ends.
  if (looksLikeRecipe(bytes)) return noNesting(parseRecipe(bytes, context), context);
  std::vector<Doubt> doubts;
  TexturePtr stored = textureOfBytes(bytes, context, doubts);
  // A stored texture is turned into a recipe, so that drawChannel has one form to build from and
  // can put a seed into it.
  return textureToRecipe(stored.get());
}

// A picture opener for the channel's own textures: files inside the main
// texture's picture folder only.
struct PictureRoot {
  std::string root;
};

// The context is the string that openInside released from its unique_ptr; deleting it frees the
// picture's bytes.
void releaseBytes(void *releaseContext, const void *, size_t) {
  delete static_cast<std::string *>(releaseContext);
}

constexpr std::streamoff kMaxChannelPictureBytes = std::streamoff{256} << 20;

int16_t openInside(void *context, const char *name, const void **bytes, size_t *size,
                   QXE_PictureBytesReleaseProc *release, void **releaseContext) {
  try {
    const auto &root = static_cast<const PictureRoot *>(context)->root;
    struct stat info;
    if (stat(name, &info) != 0) return QXE_PICTURE_NOT_FOUND;
    if (!inside(root, name)) return QXE_PICTURE_REFUSED;
    if (!S_ISREG(info.st_mode)) return QXE_PICTURE_NOT_A_FILE;
    if (info.st_size > kMaxChannelPictureBytes) return QXE_PICTURE_TOO_LARGE;
    std::ifstream in(name, std::ios::binary);
    if (!in) return QXE_PICTURE_UNREADABLE;
    auto held = std::make_unique<std::string>(static_cast<size_t>(info.st_size), '\0');
    in.read(held->data(), info.st_size);
    // A file that shrank after stat gives fewer bytes than its size promised; the string is cut to
    // what was read.
    held->resize(static_cast<size_t>(in.gcount()));
    *bytes = held->data();
    *size = held->size();
    *release = releaseBytes;
    *releaseContext = held.release();
    return 0;
  } catch (...) {
    return QXE_PICTURE_NO_MEMORY; // nothing may be thrown into the library
  }
}

} // namespace

int channelMapOf(const std::string &name) {
  if (name == "roughness") return kMapRoughness;
  if (name == "metallic") return kMapMetallic;
  if (name == "ao") return kMapAo;
  return -1;
}

const char *channelName(int map) {
  if (map == kMapRoughness) return "roughness";
  if (map == kMapMetallic) return "metallic";
  if (map == kMapAo) return "ao";
  return nullptr;
}

// Everything is checked before keep, so a failure leaves the texture's earlier sources as they
// were. A successful call replaces them, with the seeds noted so far. Seed 0 stands for none.
void setChannelSources(QX_Texture *texture, const Json &channels, const std::string &origin,
                       uint64_t seed) {
  if (!channels.is_object())
    fail(contextOf(origin, "channels"),
         "expects an object {\"roughness\": ..., \"metallic\": ..., \"ao\": ...}");
  auto sources = std::make_shared<Sources>();
  sources->given = channels;
  if (seed != 0) sources->seeds.push_back(seed);
  for (const auto &[name, value] : channels.items()) {
    Channel channel;
    channel.key = "channels." + name;
    const std::string context = contextOf(origin, channel.key);
    channel.map = channelMapOf(name);
    if (channel.map < 0)
      fail(contextOf(origin, "channels"),
           "unknown channel '" + name + "'; the channels are roughness, metallic and ao");
    if (value.is_object()) {
      channel.recipe = noNesting(value, context);
      recipeToTexture(channel.recipe, context); // fails here on what does not read
    } else if (value.is_string()) {
      const std::string text = value.get<std::string>();
      if (text.starts_with("preset:")) {
        const PresetFile *preset = findPreset(text.substr(7));
        if (!preset) fail(context, "no preset '" + text.substr(7) + "'");
        channel.recipe = parseRecipe(preset->text, context);
      } else if (plainName(text)) {
        // Only the form of the name is checked here; the file is read by resolveChannelFiles or,
        // failing that, when the channel is drawn.
        channel.file = text;
      } else {
        fail(context, "expects a plain file name within the recipe's folder (no \"..\", not "
                      "absolute) or \"preset:NAME\", not \"" +
                          text + "\"");
      }
    } else {
      fail(context, "expects a recipe {...}, \"preset:NAME\" or a file name");
    }
    sources->channels.push_back(std::move(channel));
  }
  if (sources->channels.empty()) return;
  keep(texture, std::move(sources));
}

void resolveChannelFiles(QX_Texture *texture, const std::string &origin) {
  SourcesPtr sources = sourcesOf(texture);
  if (!sources) return;
  bool any = false;
  for (const Channel &c : sources->channels) any = any || !c.file.empty();
  if (!any) return;
  // The copy's "given" is left alone, so channelsJson still answers with the file name and not
  // with the recipe read from it.
  auto resolved = std::make_shared<Sources>(*sources);
  for (Channel &c : resolved->channels) {
    if (c.file.empty()) continue;
    c.recipe = readChannelFile(folderOf(texture), c, contextOf(origin, c.key));
    // Built only to make a recipe that does not read fail now; the texture is dropped at once.
    recipeToTexture(c.recipe, contextOf(origin, c.key));
    c.file.clear();
  }
  keep(texture, std::move(resolved));
}

Json channelsJson(QX_Texture *texture) {
  SourcesPtr sources = sourcesOf(texture);
  return sources ? sources->given : Json();
}

bool hasChannelSource(QX_Texture *texture, int map) {
  SourcesPtr sources = sourcesOf(texture);
  if (!sources) return false;
  for (const Channel &c : sources->channels)
    if (c.map == map) return true;
  return false;
}

// Both textures then share one Sources, which works because changes replace it and do not edit it.
// If from has none, to keeps what it had.
void copyChannelSources(QX_Texture *from, QX_Texture *to) noexcept {
  try {
    if (SourcesPtr sources = sourcesOf(from)) keep(to, std::move(sources));
  } catch (...) {
  }
}

void noteChannelSeed(QX_Texture *texture, uint64_t seed) noexcept {
  if (seed == 0) return;
  try {
    // Held from the lookup to the replacement, so that two seeds noted at the same time both end
    // up in the list.
    std::lock_guard lock(gMutex);
    auto it = gSources.find(texture);
    if (it == gSources.end()) return;
    auto seeded = std::make_shared<Sources>(*it->second);
    seeded->seeds.push_back(seed);
    it->second = std::move(seeded);
  } catch (...) {
  }
}

void releaseChannelSources(QX_Texture *texture) noexcept {
  std::lock_guard lock(gMutex);
  gSources.erase(texture);
}

// An empty result means that the texture has no source for this map; failures throw.
std::vector<float> drawChannel(QX_Texture *texture, int map, int width, int height,
                               const std::string &origin) {
  SourcesPtr sources = sourcesOf(texture);
  if (!sources) return {};
  const Channel *channel = nullptr;
  for (const Channel &c : sources->channels)
    if (c.map == map) channel = &c;
  if (!channel) return {};
  const std::string context = contextOf(origin, channel->key);
  const std::string folder = folderOf(texture);
  // A file that was not resolved is read again for each drawing.
  const Json recipe =
      channel->file.empty() ? channel->recipe : readChannelFile(folder, *channel, context);
  // The main texture's seeds in place of the channel's own, and its Tiling.
  TexturePtr drawn = recipeToTexture(recipe, context, nullptr,
                                     sources->seeds.empty() ? uint64_t{0} : sources->seeds.front());
  // Starts at 1 because the first seed went into recipeToTexture: with seeds 7 and 9, the texture
  // is built with 7 and 9 is applied afterwards.
  for (size_t i = 1; i < sources->seeds.size(); ++i)
    if (applySeed(drawn.get(), sources->seeds[i]) != QX_OK)
      fail(context, "the seed cannot be applied to the channel's texture");
  // Every layer and the bump tile as the main texture does.
  double tiling = 0.0;
  QX_GetAttr(texture, QX_SCOPE_GLOBAL, 0, QX_ATTR_TILING, &tiling);
  tiling = tiling == 1.0 ? 1.0 : 0.0;
  // One loop covers the bump and the layers, as the scopes run on from the bump's to the last
  // layer's.
  for (int16_t scope = QX_SCOPE_BUMP; scope < QX_CountColorLayers(drawn.get()); ++scope)
    if (QX_SetAttr(drawn.get(), scope, 0, QX_ATTR_TILING, &tiling) != -1)
      fail(context, "the main texture's Tiling cannot be given to the channel's texture");
  PictureRoot root;
  if (std::optional<std::string> real = realPath(folder)) root.root = *real;
  // The opener is given the address of root, which therefore has to outlive the drawing below.
  if (QXE_SetPictureFolder(drawn.get(), folder.c_str()) != QX_OK ||
      QXE_SetPictureOpener(drawn.get(), openInside, &root) != QX_OK)
    fail(context, "out of memory");
  // Checked before the casts to int16_t, which would change a larger size.
  if (width < 1 || height < 1 || width > INT16_MAX || height > INT16_MAX)
    fail(context, "the picture is too large for a channel's texture");
  PixMapPtr pixmap(QX_AllocPixMap(static_cast<int16_t>(width), static_cast<int16_t>(height)));
  if (!pixmap) fail(context, "out of memory for the channel's picture");
  drawWhole(drawn.get(), pixmap.get(), 1, 0, {}, context);
  std::vector<float> grey;
  try {
    // Reserving the whole map first brings a lack of memory up here, where it gets the channel's
    // context, and not in the row callback.
    grey.reserve(static_cast<size_t>(width) * height);
  } catch (const std::bad_alloc &) {
    fail(context, "out of memory for the channel's map");
  }
  forEachRow(pixmap.get(), static_cast<int16_t>(height), [&](const unsigned char *bgr) {
    for (int x = 0; x < width; ++x) {
      // Pixels are blue, green, red, so the red weight goes with byte 2. Bytes 10, 20, 30 give
      // (6.378 + 14.304 + 0.722) / 255, about 0.084; white gives 1.
      const double luma =
          (0.2126 * bgr[3 * x + 2] + 0.7152 * bgr[3 * x + 1] + 0.0722 * bgr[3 * x]) / 255.0;
      grey.push_back(static_cast<float>(luma));
    }
  });
  return grey;
}

} // namespace qxtex
