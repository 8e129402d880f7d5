// Every public operation that allocates, run with each of its allocation
// requests failing in turn (see failure_loop.h): textures and layers, pins
// and colour maps, pixel maps and caches, preparation and pictures, saving,
// loading, data blocks, cookies and element transfer. The program prints the
// allocation points of every operation, and their total when it runs whole.

#include "failure_loop.h"

#include "colormap/colormap.h"
#include "frame/kinds.h"
#include "frame/texture.h"
#include "persist/temp_dir.h"
#include "render/prepare.h"
#include "shading/noise.h"
#include "support/memory.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <iterator>
#include <map>
#include <unistd.h>

namespace qx::hardening {
namespace {

constexpr QX_Rgba kRed{1.0, 0.0, 0.0, 1.0};
constexpr QX_Rgba kBlue{0.0, 0.0, 1.0, 0.5};

int16_t spans(const QX_Texture *t, int16_t layer) {
  const ColorLayer *l = GetLayer(const_cast<QX_Texture *>(t), layer);
  return l ? static_cast<int16_t>(VarTableCount(l->colorMap)) : -1;
}

// A small 24-bit picture file of 3 x 2 pixels.
void writePicture(const std::string &path) {
  // The pixel data starts at 54, after 14 bytes of file header and 40 of info header. A row of
  // three 24-bit pixels has 9 bytes and is padded to 12, because BMP rows end on a multiple of
  // four. Rows run from the bottom up and pixels are stored blue, green, red, so the top left
  // pixel has blue 90, green 80 and red 70.
  const uint8_t bmp[] = {
      'B', 'M', 0,  0,  0,  0,  0,  0,  0,  0,  54, 0,  0,  0,         // file header
      40,  0,   0,  0,  3,  0,  0,  0,  2,  0,  0,  0,  1,  0,  24, 0, // info header
      0,   0,   0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0, 0, 0,
      0,   0,   0,  0,  0,  0,  10, 20, 30, 40, 50, 60, 70, 80, 90, 0, 0, 0, // bottom row
      90,  80,  70, 60, 50, 40, 30, 20, 10, 0,  0,  0};
  std::FILE *f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bmp, 1, sizeof bmp, f);
  std::fclose(f);
}

// Three layers (a many-pinned Clouds layer, an Image Map and a wash), the
// Bump Map, two lights, and host tables: every part that storing, loading
// and transfer copy.
QX_Texture *richTexture(const World &w) {
  QX_Texture *t = QX_AllocTexture();
  QX_AddColorLayer(t);
  QX_AddColorLayer(t);
  ColorLayer *clouds = GetLayer(t, 0), *image = GetLayer(t, 1), *wash = GetLayer(t, 2);
  clouds->kind = kColorClouds;
  // A new layer starts with one span, so the four pins make five, the number that the pin
  // operations below count from.
  for (double at : {0.2, 0.4, 0.6, 0.8}) QX_InsertPin(t, 0, at, &kRed, &kBlue);
  clouds->hostTableA = VarTableNew(4, 2, 1);
  *static_cast<int32_t *>(VarTableAppend(&clouds->hostTableA, 1)) = 7;
  image->kind = kColorImageMap;
  const std::string picture = w.directory + "/picture.bmp";
  std::strncpy(image->pictureFile, picture.c_str(), sizeof image->pictureFile - 1);
  wash->kind = kColorGradientWash;
  wash->washType = kWashRadial;
  t->bump.kind = kBumpMap;
  std::strncpy(t->bump.pictureFile, picture.c_str(), sizeof t->bump.pictureFile - 1);
  t->lights[1].state = kLightOn;
  t->bump.hostTableB = VarTableNew(4, 1, 1);
  *static_cast<int32_t *>(VarTableAppend(&t->bump.hostTableB, 1)) = 8;
  t->hostTable = VarTableNew(4, 1, 1);
  *static_cast<int32_t *>(VarTableAppend(&t->hostTable, 1)) = 9;
  return t;
}

// First asks for the size, then fills a buffer of exactly that size. A failure in either step
// gives an empty vector, which callers must treat as no block.
std::vector<uint8_t> blockOf(QX_Texture *t) {
  int32_t size = QX_GetDataBlockSize(t, 0, nullptr);
  std::vector<uint8_t> block(static_cast<size_t>(size > 0 ? size : 0));
  if (size <= 0 || QX_Texture2DataBlock(t, block.data(), &size, 0, nullptr) != 0) return {};
  return block;
}

// Compares the stored forms, not the structures, because pointers inside two equal textures
// differ. Two failed blocks are both empty and must not pass as equal, hence the check on x.
bool sameTexture(QX_Texture *a, QX_Texture *b) {
  if (!a || !b) return false;
  std::vector<uint8_t> x = blockOf(a), y = blockOf(b);
  return !x.empty() && x == y;
}

// A picture report that notes each reason.
void countReport(int16_t, const char *, int16_t reason, const char *, void *context) {
  // The context is the numbers list of the World, registered together with this callback, so an
  // empty list afterwards means that no picture was reported.
  static_cast<std::vector<int64_t> *>(context)->push_back(reason);
}

// ---- the answers ----------------------------------------------------------

bool anyAnswer(const World &, int64_t) {
  return true;
}
bool answersZero(const World &, int64_t r) {
  return r == 0;
}
bool answersOne(const World &, int64_t r) {
  return r == 1;
}
// A drawing on several threads answers 8 when its own work areas cannot be
// made; a failure further in (a picture that cannot load) still draws.
bool outOfMemoryOrDrawn(const World &, int64_t r) {
  return r == QX_ERR_NO_MEMORY || r == 0;
}
bool madeTexture(const World &w, int64_t) {
  return w.madeTexture != nullptr;
}

// A texture read back equals the one stored in the world's bytes.
bool readBack(const World &w, int64_t) {
  if (!w.madeTexture) return false;
  // The expected texture is built anew from the stored bytes, so both sides have gone through a
  // load; it belongs to this function and is freed before the answer.
  QX_Texture *expected =
      QX_DataBlock2Texture(w.bytes.data(), static_cast<int32_t>(w.bytes.size()), 0, nullptr);
  const bool same = sameTexture(expected, w.madeTexture);
  QX_FreeTexture(expected);
  return same;
}

// Layer count before the operation, in numbers[0].
bool layerNotAdded(const World &w, int64_t r) {
  // Two failures look different. Without its record the layer is absent, the answer is
  // QX_LAYER_NONE and the count stays; without its colour map it is kept, its index is answered
  // and the count grows by one.
  const int64_t before = w.numbers[0];
  if (r == QX_LAYER_NONE) return QX_CountColorLayers(w.texture) == before;
  // The layer was made but its colour map was not.
  const ColorLayer *l = GetLayer(w.texture, static_cast<int16_t>(r));
  return QX_CountColorLayers(w.texture) == before + 1 && l && !l->colorMap;
}

bool layerAdded(const World &w, int64_t r) {
  const ColorLayer *l = GetLayer(w.texture, static_cast<int16_t>(r));
  return QX_CountColorLayers(w.texture) == w.numbers[0] + 1 && l && l->colorMap;
}

void oneTexture(World &w) {
  w.texture = QX_AllocTexture();
  w.numbers = {QX_CountColorLayers(w.texture)};
}

void rich(World &w) {
  writePicture(w.directory + "/picture.bmp");
  w.texture = richTexture(w);
}

void richAndBlock(World &w) {
  rich(w);
  w.bytes = blockOf(w.texture);
}

// A little-endian TIFF whose only directory holds the texture tag.
void tiffFile(World &w) {
  richAndBlock(w);
  // Eight header bytes come first: II for little-endian, 42, and the directory offset 8. The
  // directory has one entry, with tag 0xC000 and type 1 (bytes).
  std::vector<uint8_t> file = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0, 0xC0, 1, 0};
  // The block is too long for the entry's own value field, so the entry holds an offset: header 8,
  // entry count 2, entry 12 and next-directory offset 4 put the block at 26.
  const uint32_t n = static_cast<uint32_t>(w.bytes.size()), at = 8 + 2 + 12 + 4;
  for (uint32_t v : {n, at})
    file.insert(file.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
  file.insert(file.end(), {0, 0, 0, 0});
  file.insert(file.end(), w.bytes.begin(), w.bytes.end());
  w.path = w.directory + "/texture.tif";
  std::FILE *f = std::fopen(w.path.c_str(), "wb");
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
}

// The texture file of the rich texture without its last 300 bytes: the
// second layer and everything after it are read, then the data runs out.
void cutFile(World &w) {
  rich(w);
  w.path = w.directory + "/cut.nxo";
  QX_SaveTexture(w.texture, w.path.c_str(), 0, nullptr);
  // The size is measured from the written file, so the cut stays at 300 bytes from the end however
  // long the texture file is.
  std::FILE *f = std::fopen(w.path.c_str(), "rb");
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fclose(f);
  ASSERT_EQ(truncate(w.path.c_str(), size - 300), 0);
}

// Answers the report's result.
int64_t loadWithReport(World &w) {
  // A failure without detail text becomes -1, so that it cannot pass for the plain error code. The
  // load can report an error and still give a texture, so the two are kept separately.
  QXE_LoadReport report;
  w.madeTexture = QXE_LoadTextureEx(w.path.c_str(), 0, nullptr, &report);
  if (report.result != 0 && report.detail[0] == '\0') return -1; // a failure tells what it found
  return report.result;
}

void richAndTarget(World &w) {
  rich(w);
  w.other = QX_AllocTexture();
  QX_AddColorLayer(w.other);
  w.other->currentLayerIndex = 1;
}

// A file already stands where a save goes (with a second hard link to it
// when `linked`): a failed save must leave it byte for byte and no temporary
// beside it. The bytes a successful save writes are noted in expected.
template <bool linked> void fileThere(World &w) {
  rich(w);
  setElements(w);
  const std::string reference = w.directory + "/reference.nxo";
  // The expected bytes come from a save with the same elements to another name, which is then
  // removed so that the folder holds only what the test needs.
  QX_SaveTexture(w.texture, reference.c_str(), 2, w.elements);
  w.expected = test::TempDir::read(reference);
  std::remove(reference.c_str());
  w.path = w.directory + "/there.nxo";
  // 9000 equal bytes cannot be mistaken for a texture file, so fileKept can tell an untouched file
  // from one partly overwritten.
  w.bytes.assign(9000, 'o');
  std::FILE *f = std::fopen(w.path.c_str(), "wb");
  if (f) {
    std::fwrite(w.bytes.data(), 1, w.bytes.size(), f);
    std::fclose(f);
  }
  const std::string other = w.directory + "/there-too.nxo";
  // link() fails when the new name exists, so a link left by an earlier run in the same folder has
  // to go first.
  std::remove(other.c_str());
  // A hard link is a second name for the same file. A save that put a new file in its place would
  // leave this name with the old bytes, which is what fileSaved<true> looks for.
  if (linked) link(w.path.c_str(), other.c_str());
}

// No name in the folder begins with ".there.nxo.".
bool noTemporary(const World &w) {
  DIR *dir = opendir(w.directory.c_str());
  if (!dir) return false;
  bool none = true;
  while (const dirent *e = readdir(dir))
    none = none && std::strncmp(e->d_name, ".there.nxo.", 11) != 0;
  closedir(dir);
  return none;
}

bool fileKept(const World &w, int64_t r) {
  return r == 0 && test::TempDir::read(w.path) == w.bytes && noTemporary(w);
}

template <bool linked> bool fileSaved(const World &w, int64_t r) {
  return r == 1 && test::TempDir::read(w.path) == w.expected && noTemporary(w) &&
         (!linked || test::TempDir::read(w.directory + "/there-too.nxo") == w.expected);
}

// A texture prepared for a map with caches, so that the light preview is made.
void prepared(World &w) {
  rich(w);
  w.map = QX_AllocPixMap(6, 4);
  QX_AllocCaches(w.map, 3);
  QX_RenderPrepare(w.texture, w.map);
}

// A host picture reader answering a 3 x 2 RGB picture from memory, counting
// its calls and releases: every picture it hands over must come back.
struct HostReader {
  // 18 samples make 2 rows of 3 pixels with 3 channels. The counters are global because the
  // callbacks are registered with a null context.
  uint8_t samples[18] = {90, 80, 70, 60, 50, 40, 30, 20, 10, 10, 20, 30, 40, 50, 60, 70, 80, 90};
  int calls = 0, releases = 0;
} gHostReader;

int16_t hostRead(const char *, const QXE_PictureBound *, QXE_PicturePixels *pixels, void *) {
  // The pixels point into gHostReader, so nothing is allocated here and hostRelease has nothing to
  // free, only to count.
  ++gHostReader.calls;
  *pixels = {3, 2, 3, 8, 9, gHostReader.samples, nullptr};
  return 0;
}

void hostRelease(QXE_PicturePixels *, void *) {
  ++gHostReader.releases;
}

// The rich texture drawn, its Image Map layer naming a picture that is no BMP.
void preparedWithReader(World &w) {
  // The preparation runs with no reader installed, and the counters are reset after it, so the
  // calls counted later belong to the drawing alone.
  rich(w);
  const std::string picture = w.directory + "/picture.png";
  std::FILE *f = std::fopen(picture.c_str(), "wb");
  // The file exists but holds no BMP header, so the picture can come only from the host's reader.
  std::fputs("not a BMP", f);
  std::fclose(f);
  std::strncpy(GetLayer(w.texture, 1)->pictureFile, picture.c_str(),
               sizeof GetLayer(w.texture, 1)->pictureFile - 1);
  w.map = QX_AllocPixMap(6, 4);
  QX_AllocCaches(w.map, 3);
  QX_RenderPrepare(w.texture, w.map);
  gHostReader.calls = gHostReader.releases = 0;
}

int64_t drawWithReader(World &w) {
  QXE_SetPictureReader(hostRead, hostRelease, nullptr);
  const int16_t r = QX_DrawTexture(w.texture, w.map, 1, 1, nullptr);
  // The reader is set without naming a texture, so it is taken out again before any other
  // operation runs.
  QXE_SetPictureReader(nullptr, nullptr, nullptr);
  return r;
}

constexpr int16_t kTransferIds[] = {0, 1, 2, 30, 32, 36, 40};

template <int16_t kind> int64_t applyElements(World &w) {
  // Both textures are passed by address because the transfer may change the pointers themselves;
  // transferred checks how they end up.
  return QX_ApplyTextureElements(&w.texture, &w.other, kind,
                                 static_cast<int16_t>(std::size(kTransferIds)), kTransferIds);
}

template <int16_t kind> int64_t applyCookie(World &w) {
  return QX_ApplyCookie(w.cookie, &w.other, kind);
}

void cookieAndTarget(World &w) {
  richAndTarget(w);
  w.cookie = QX_Texture2Cookie(w.texture);
}

// After a transfer of kind 1..8 the source is gone; kind 0 makes it the
// target.
template <int16_t kind> bool transferred(const World &w, int64_t) {
  // Both checks of a transfer row use this one, so the pointers must change hands the same way
  // whether or not memory ran out.
  return kind == 0 ? w.texture == w.other : w.texture == nullptr;
}

// ---- the table -------------------------------------------------------------

const Operation kOperations[] = {
    // textures and layers
    {"QX_AllocTexture", [](World &) {},
     [](World &w) -> int64_t { return w.madeTexture = QX_AllocTexture(), 0; },
     [](const World &w, int64_t) {
       // A row gives the name, the set-up, the operation, the check after a failed request and the
       // check after a complete run. Operations that make an object store it in the World and
       // answer 0 through the comma operator. Here a failure may leave no texture, a texture
       // without layers or a layer without a map, depending on which request failed.
       const QX_Texture *t = w.madeTexture;
       return !t || t->layerCount == 0 || !t->layers->colorMap;
     },
     [](const World &w, int64_t) {
       return w.madeTexture && w.madeTexture->layerCount == 1 && w.madeTexture->layers->colorMap;
     }},
    {"QX_AddColorLayer", oneTexture,
     [](World &w) -> int64_t { return QX_AddColorLayer(w.texture); }, layerNotAdded, layerAdded},
    {"QX_InsertColorLayer", oneTexture,
     [](World &w) -> int64_t { return QX_InsertColorLayer(w.texture, 0); }, layerNotAdded,
     layerAdded},
    {"QX_InitColorLayer", oneTexture,
     [](World &w) -> int64_t { return QX_InitColorLayer(w.texture, 0); },
     [](const World &w, int64_t r) { return r == 0 && !w.texture->layers->colorMap; },
     [](const World &w, int64_t r) { return r == 0 && spans(w.texture, 0) == 1; }},
    {"QX_AutoColor, every mode in turn", oneTexture,
     [](World &w) -> int64_t {
       int64_t sum = 0;
       for (int16_t mode = 0; mode <= 17; ++mode)
         sum += QX_AutoColor(w.texture, 0, &kRed, &kBlue, mode);
       return sum;
     },
     answersZero, answersZero},
    // pins and colour maps
    {"QX_InsertPin", oneTexture,
     [](World &w) -> int64_t { return QX_InsertPin(w.texture, 0, 0.5, &kRed, &kBlue); },
     [](const World &w, int64_t r) { return r == -1 && spans(w.texture, 0) == 1; },
     [](const World &w, int64_t r) { return r == 1 && spans(w.texture, 0) == 2; }},
    {"QX_InsertPin, thirty in a row", oneTexture,
     [](World &w) -> int64_t {
       // Counts the insertions that worked instead of stopping at a failure. The positions i / 31
       // are all different and lie between 0 and 1, so each success adds one span: 1 + 30 = 31 in
       // a complete run, and 1 + made after a failure.
       int64_t made = 0;
       for (int i = 1; i <= 30; ++i)
         made += QX_InsertPin(w.texture, 0, i / 31.0, &kRed, &kBlue) > 0;
       return made;
     },
     [](const World &w, int64_t made) { return spans(w.texture, 0) == 1 + made; },
     [](const World &w, int64_t made) { return made == 30 && spans(w.texture, 0) == 31; }},
    {"QX_ModifyPin, moving a pin", rich,
     [](World &w) -> int64_t {
       // 0.9 lies beyond the last inserted pin at 0.8, so pin 1 has to change its place in the
       // order and not just its number. The map still has five spans after a complete run.
       const double to = 0.9;
       return QX_ModifyPin(w.texture, 0, 1, &to, &kBlue, &kRed);
     },
     anyAnswer, [](const World &w, int64_t) { return spans(w.texture, 0) == 5; }},
    {"QX_SetAttr, pin location and colours", rich,
     [](World &w) -> int64_t {
       double at = 0.1;
       QX_Rgba c = kBlue;
       return QX_SetAttr(w.texture, 0, 2, QX_ATTR_PIN_LOCATION, &at) +
              QX_SetAttr(w.texture, 0, 1, QX_ATTR_PIN_COLOR_LEFT, &c);
     },
     anyAnswer, [](const World &, int64_t r) { return r == -2; }},
    {"QX_DeletePin", rich, [](World &w) -> int64_t { return QX_DeletePin(w.texture, 0, 2); },
     anyAnswer, [](const World &w, int64_t r) { return r == 1 && spans(w.texture, 0) == 4; }},
    {"QX_PreserveColorMap into the empty slot", rich,
     [](World &w) -> int64_t { return QX_PreserveColorMap(w.texture, 0), 0; },
     [](const World &, int64_t) { return colorMapPreservedSize() == 0; },
     [](const World &w, int64_t) {
       return colorMapPreservedSize() == PtrSize(GetLayer(w.texture, 0)->colorMap);
     }},
    {"QX_PreserveColorMap over an image of another size",
     [](World &w) {
       rich(w);
       // Layer 1 has one span and layer 0 has five, so the second image needs another size. If it
       // fails, the first image must stay in the slot, which the size kept in numbers shows.
       QX_PreserveColorMap(w.texture, 1);
       w.numbers = {colorMapPreservedSize()};
     },
     [](World &w) -> int64_t { return QX_PreserveColorMap(w.texture, 0), 0; },
     [](const World &w, int64_t) { return colorMapPreservedSize() == w.numbers[0]; },
     [](const World &w, int64_t) {
       return colorMapPreservedSize() == PtrSize(GetLayer(w.texture, 0)->colorMap);
     }},
    {"QX_RestoreColorMap",
     [](World &w) {
       rich(w);
       QX_PreserveColorMap(w.texture, 0);
     },
     [](World &w) -> int64_t { return QX_RestoreColorMap(w.texture, 0); }, anyAnswer,
     [](const World &w, int64_t r) { return r == PtrSize(GetLayer(w.texture, 0)->colorMap); }},
    // pixel maps and caches
    {"QX_AllocPixMap", [](World &) {},
     [](World &w) -> int64_t { return w.madeMap = QX_AllocPixMap(7, 5), 0; },
     [](const World &w, int64_t) { return !w.madeMap; },
     [](const World &w, int64_t) { return w.madeMap != nullptr; }},
    {"QX_AllocCaches", [](World &w) { w.map = QX_AllocPixMap(7, 5); },
     [](World &w) -> int64_t { return QX_AllocCaches(w.map, 3); },
     [](const World &w, int64_t r) { return r == 0 && w.map->cacheCount == 0; },
     [](const World &w, int64_t r) { return r == 1 && w.map->cacheCount == 4; }},
    {"QX_AllocCaches, replacing caches",
     [](World &w) {
       w.map = QX_AllocPixMap(7, 5);
       // A request for 1 gives a cacheCount of 2 and one for 3 gives 4, so the count shows which
       // set is in place. Marking cache 0 clean adds a second sign: after a failure the old set
       // must still be there with its mark untouched.
       QX_AllocCaches(w.map, 1);
       QX_SetCacheDirty(w.map, 0, 0);
     },
     [](World &w) -> int64_t { return QX_AllocCaches(w.map, 3); },
     [](const World &w, int64_t r) {
       return r == 0 && w.map->cacheCount == 2 && QX_IsCacheDirty(w.map, 0) == 0;
     },
     [](const World &w, int64_t r) { return r == 1 && w.map->cacheCount == 4; }},
    // preparation and pictures
    {"QX_RenderPrepare",
     [](World &w) {
       rich(w);
       w.map = QX_AllocPixMap(6, 4);
       QX_AllocCaches(w.map, 3);
     },
     [](World &w) -> int64_t { return QX_RenderPrepare(w.texture, w.map), 0; }, anyAnswer,
     [](const World &w, int64_t) {
       // Three prepared layers, a picture at index 1 for the Image Map layer, the bump's own
       // picture and the light cache: each part of the rich texture that needs preparation has
       // left its trace.
       const RenderState *s = w.texture->sample.renderState;
       return s && s->preparedLayers == 3 && s->pictures[1] && s->bumpPicture && s->lightCache;
     }},
    {"QX_RenderPrepare, again after layers were added",
     [](World &w) {
       prepared(w);
       // The state was made for three layers and has to grow to five. If memory runs out on the
       // way, the texture must still count as prepared.
       QX_AddColorLayer(w.texture);
       QX_AddColorLayer(w.texture);
     },
     [](World &w) -> int64_t { return QX_RenderPrepare(w.texture, w.map), 0; },
     [](const World &w, int64_t) { return QX_IsRenderPrepared(w.texture) == 1; },
     [](const World &w, int64_t) { return w.texture->sample.renderState->preparedLayers == 5; }},
    {"QX_DrawTexture with pictures", prepared,
     [](World &w) -> int64_t { return QX_DrawTexture(w.texture, w.map, 1, 1, nullptr); },
     answersZero,
     [](const World &w, int64_t r) {
       double red, green, blue;
       // No colour value in the small BMP is zero, so red above zero at (0, 0) means that the
       // picture was really loaded.
       QX_GetPixel(w.texture->sample.renderState->pictures[1], 0, 0, &red, &green, &blue);
       return r == 0 && red > 0.0;
     }},
    {"QX_DrawTexture with a picture from the host's reader", preparedWithReader, drawWithReader,
     [](const World &, int64_t r) {
       // If memory runs out after the reader has answered, its pixels still have to be given back,
       // so the counts are compared with each other and not with 1.
       return r == 0 && gHostReader.releases == gHostReader.calls;
     },
     [](const World &w, int64_t r) {
       // The first sample triple is 90, 80, 70. Red 90 and blue 70 show that the host's RGB order
       // was kept; swapped channels would give 70 and 90.
       double red, green, blue;
       QX_GetPixel(w.texture->sample.renderState->pictures[1], 0, 0, &red, &green, &blue);
       return r == 0 && gHostReader.calls == 1 && gHostReader.releases == 1 &&
              std::lround(255 * red) == 90 && std::lround(255 * blue) == 70;
     }},
    {"QXE_DrawTextureThreads, three threads", prepared,
     [](World &w) -> int64_t {
       return QXE_DrawTextureThreads(w.texture, w.map, 1, 1, 3, nullptr, nullptr);
     },
     outOfMemoryOrDrawn, answersZero},
    {"QXE_DrawTextureFloat, doubles on two threads", prepared,
     [](World &w) -> int64_t {
       // The vector is static to keep its storage between runs, and assign clears all 6 x 4 = 24
       // pixels before each drawing.
       static std::vector<QX_Rgba> pixels;
       pixels.assign(static_cast<size_t>(w.map->width) * w.map->height, QX_Rgba{});
       return QXE_DrawTextureFloat(w.texture, w.map, 1, 1, 2, pixels.data(), QXE_PIXELS_DOUBLE,
                                   nullptr, nullptr);
     },
     outOfMemoryOrDrawn, answersZero},
    {"QXE_DrawTextureEx, coarse", prepared,
     [](World &w) -> int64_t { return QXE_DrawTextureEx(w.texture, w.map, 2, 1, nullptr, &w); },
     answersZero, answersZero},
    {"QX_DrawTextureContinue with caches and the light preview", prepared,
     [](World &w) -> int64_t {
       int16_t lastRow = 0;
       // Counting starts at 1 for the call that answers 0 and ends the loop. lastRow lives outside
       // the loop so that what one call writes to it reaches the next.
       int64_t calls = 1;
       while (QX_DrawTextureContinue(w.texture, w.map, 1, 2, &lastRow) != 0) ++calls;
       return calls;
     },
     [](const World &, int64_t calls) { return calls == 2; },
     [](const World &w, int64_t calls) {
       return calls == 2 && QX_IsCacheDirty(w.map, 0) == 0 && QX_IsCacheDirty(w.map, -3) == 0;
     }},
    {"QX_DrawTextureStrip", prepared,
     [](World &w) -> int64_t {
       w.madeMap = QX_AllocPixMap(6, 2);
       // -1 marks that the strip map itself could not be made; the failure check allows it, the
       // other does not.
       if (!w.madeMap) return -1;
       // Strips of 2 rows cover a picture of 4 in two calls, and the last one answers 0.
       int64_t strips = 1;
       for (int16_t i = 0; QX_DrawTextureStrip(w.texture, w.madeMap, 6, 4, i, nullptr) != 0; ++i)
         ++strips;
       return strips;
     },
     [](const World &, int64_t strips) { return strips == -1 || strips == 2; },
     [](const World &, int64_t strips) { return strips == 2; }},
    {"QX_DrawTextureStrip, pictures grown from a smaller preparation and reported",
     [](World &w) {
       rich(w);
       // The preparation for 2 x 1 pixels makes pictures too small for the 9 x 5 drawing, so they
       // have to be replaced on the way. Five rows in strips of three need two strips.
       w.map = QX_AllocPixMap(2, 1);
       QX_RenderPrepare(w.texture, w.map);
       QXE_SetPictureReport(w.texture, countReport, &w.numbers);
     },
     [](World &w) -> int64_t {
       w.madeMap = QX_AllocPixMap(9, 3);
       if (!w.madeMap) return -1;
       int64_t strips = 1;
       for (int16_t i = 0; QX_DrawTextureStrip(w.texture, w.madeMap, 9, 5, i, nullptr) != 0; ++i)
         ++strips;
       return strips;
     },
     [](const World &, int64_t strips) { return strips == -1 || strips == 2; },
     // Both pictures read at both strips, none reported.
     [](const World &w, int64_t strips) {
       const RenderState *s = w.texture->sample.renderState;
       return strips == 2 && w.numbers.empty() && s->pictures[1]->width >= 9 &&
              s->bumpPicture->height >= 5;
     }},
    {"QXE_SetPictureFolder and QXE_SetPictureReport", oneTexture,
     [](World &w) -> int64_t {
       const int16_t folder = QXE_SetPictureFolder(w.texture, "pictures");
       const int16_t report = QXE_SetPictureReport(w.texture, countReport, &w.numbers);
       // Packs two answers into one number. With error 8 for no memory, 800 means that only the
       // folder failed and 808 that the report failed too.
       return folder * 100 + report;
     },
     [](const World &w, int64_t r) {
       // The folder takes the one block; the report then finds it, or
       // fails too when every request fails.
       return (r == QX_ERR_NO_MEMORY * 100 || r == QX_ERR_NO_MEMORY * 101) &&
              std::string(QXE_GetPictureFolder(w.texture)).empty();
     },
     [](const World &w, int64_t r) {
       return r == 0 && std::string(QXE_GetPictureFolder(w.texture)) == "pictures";
     }},
    {"QX_GetTextureColor", prepared,
     [](World &w) -> int64_t {
       QX_Rgba colour{0.5, 0.5, 0.5, 1.0};
       return QX_GetTextureColor(w.texture, 0.5, -0.5, 1.477, 0.0, 0.0, 1.0, 0.5, 0.5, &colour);
     },
     answersZero, answersZero},
    // files
    {"QX_SaveTexture with trailing elements",
     [](World &w) {
       rich(w);
       setElements(w);
       // QX_SaveTexture answers 1 for success and 0 for failure, the reverse of the operations
       // here that answer an error code.
       w.path = w.directory + "/saved.nxo";
     },
     [](World &w) -> int64_t { return QX_SaveTexture(w.texture, w.path.c_str(), 2, w.elements); },
     answersZero, answersOne},
    {"QX_SaveTexture over a file", fileThere<false>,
     [](World &w) -> int64_t { return QX_SaveTexture(w.texture, w.path.c_str(), 2, w.elements); },
     fileKept, fileSaved<false>},
    {"QX_SaveTexture over a hard-linked file", fileThere<true>,
     [](World &w) -> int64_t { return QX_SaveTexture(w.texture, w.path.c_str(), 2, w.elements); },
     fileKept, fileSaved<true>},
    {"QX_LoadTexture with trailing elements",
     [](World &w) {
       richAndBlock(w);
       setElements(w);
       w.path = w.directory + "/load.nxo";
       QX_SaveTexture(w.texture, w.path.c_str(), 2, w.elements);
       // The original is gone and the element buffers are zeroed before the load, so whatever the
       // checks find must have come from the file. The pointer is cleared so that nothing frees
       // the texture twice.
       QX_FreeTexture(w.texture);
       w.texture = nullptr;
       for (auto &b : w.buffers) std::fill(b.begin(), b.end(), 0);
     },
     [](World &w) -> int64_t {
       return w.madeTexture = QX_LoadTexture(w.path.c_str(), 2, w.elements), 0;
     },
     anyAnswer,
     [](const World &w, int64_t r) {
       return readBack(w, r) && w.buffers[0][9] == 10 && w.buffers[1][0] == 0x12;
     }},
    {"QX_LoadTexture of a TIFF file", tiffFile,
     [](World &w) -> int64_t {
       return w.madeTexture = QX_LoadTexture(w.path.c_str(), 0, nullptr), 0;
     },
     anyAnswer, madeTexture},
    // The report names the memory that ran out; a texture loaded whole
    // without an allocation it can do without reports nothing.
    {"QXE_LoadTextureEx of a TIFF file", tiffFile, loadWithReport,
     [](const World &w, int64_t r) { return r == QX_ERR_NO_MEMORY || (r == 0 && w.madeTexture); },
     [](const World &w, int64_t r) { return r == 0 && w.madeTexture; }},
    {"QXE_LoadTextureEx of a file that ends in its body", cutFile, loadWithReport,
     [](const World &, int64_t r) { return r == QX_ERR_NO_MEMORY || r == QX_ERR_SHORT_READ; },
     [](const World &w, int64_t r) { return r == QX_ERR_SHORT_READ && w.madeTexture; }},
    // data blocks and cookies
    {"QX_GetDataBlockSize", rich,
     [](World &w) -> int64_t { return QX_GetDataBlockSize(w.texture, 0, nullptr); }, answersZero,
     [](const World &, int64_t r) { return r > 0 && r % 2048 == 0; }},
    {"QX_Texture2DataBlock with trailing elements",
     [](World &w) {
       rich(w);
       setElements(w);
       w.bytes.resize(static_cast<size_t>(QX_GetDataBlockSize(w.texture, 2, w.elements)));
     },
     [](World &w) -> int64_t {
       int32_t size = static_cast<int32_t>(w.bytes.size());
       return QX_Texture2DataBlock(w.texture, w.bytes.data(), &size, 2, w.elements);
     },
     [](const World &, int64_t r) { return r == 5 || r == 8 || r == 21; }, answersZero},
    {"QX_DataBlock2Texture", richAndBlock,
     [](World &w) -> int64_t {
       return w.madeTexture = QX_DataBlock2Texture(
                  w.bytes.data(), static_cast<int32_t>(w.bytes.size()), 0, nullptr),
              0;
     },
     anyAnswer, readBack},
    {"QX_Texture2Cookie", rich,
     [](World &w) -> int64_t { return w.madeCookie = QX_Texture2Cookie(w.texture), 0; },
     [](const World &w, int64_t) { return !w.madeCookie; },
     [](const World &w, int64_t) { return w.madeCookie != nullptr; }},
    {"QX_Cookie2Texture",
     [](World &w) {
       richAndBlock(w);
       // The cookie and w.bytes come from the same texture, which lets readBack compare the
       // texture made from the one with a load of the other.
       w.cookie = QX_Texture2Cookie(w.texture);
     },
     [](World &w) -> int64_t { return w.madeTexture = QX_Cookie2Texture(w.cookie), 0; }, anyAnswer,
     readBack},
    // element transfer
    {"QX_ApplyTextureElements kind 0", richAndTarget, applyElements<0>, transferred<0>,
     transferred<0>},
    {"QX_ApplyTextureElements kind 1", richAndTarget, applyElements<1>, transferred<1>,
     transferred<1>},
    {"QX_ApplyTextureElements kind 2", richAndTarget, applyElements<2>, transferred<2>,
     transferred<2>},
    {"QX_ApplyTextureElements kind 3", richAndTarget, applyElements<3>, transferred<3>,
     transferred<3>},
    {"QX_ApplyTextureElements kind 4", richAndTarget, applyElements<4>, transferred<4>,
     transferred<4>},
    {"QX_ApplyTextureElements kind 5", richAndTarget, applyElements<5>, transferred<5>,
     transferred<5>},
    {"QX_ApplyTextureElements kind 6", richAndTarget, applyElements<6>, transferred<6>,
     transferred<6>},
    {"QX_ApplyTextureElements kind 7", richAndTarget, applyElements<7>, transferred<7>,
     transferred<7>},
    {"QX_ApplyTextureElements kind 8", richAndTarget, applyElements<8>, transferred<8>,
     transferred<8>},
    {"QX_ApplyCookie kind 0", cookieAndTarget, applyCookie<0>, anyAnswer, anyAnswer},
    {"QX_ApplyCookie kind 1", cookieAndTarget, applyCookie<1>, anyAnswer, anyAnswer},
    {"QX_ApplyCookie kind 4", cookieAndTarget, applyCookie<4>, anyAnswer, anyAnswer},
    {"QX_ApplyCookie kind 8", cookieAndTarget, applyCookie<8>, anyAnswer, anyAnswer},
};

// ---- the tests ---------------------------------------------------------------

// Points of each operation run so far, printed with their total at the end
// of the program.
std::map<std::string, int32_t> &pointsByOperation() {
  // A local static is built on first use, so no order of construction between globals matters.
  static std::map<std::string, int32_t> points;
  return points;
}

class Environment : public ::testing::Environment {
public:
  void SetUp() override {
    // An existing hash table is taken as the sign that the library is already initialised, and
    // QX_InitLibrary is then not called again.
    if (!hashTable()) {
      ASSERT_EQ(QX_InitLibrary(), 0);
    }
    // A pool chunk large enough for every run, so that no run grows the pool
    // and each operation has the same request numbers every time.
    FreePtr(QX_ALLOC_PTR(8 << 20));
  }
  void TearDown() override {
    int64_t total = 0;
    // Only operations that got through their first pass are in the map, so a filtered run prints a
    // smaller total.
    for (const auto &[name, points] : pointsByOperation()) total += points;
    std::printf("allocation points covered: %lld in %zu operations\n",
                static_cast<long long>(total), pointsByOperation().size());
  }
};
::testing::Environment *const gEnvironment = ::testing::AddGlobalTestEnvironment(new Environment);

class AllocationFailure : public ::testing::TestWithParam<Operation> {
protected:
  test::TempDir directory_;
};

TEST_P(AllocationFailure, EveryRequestFailingInTurn) {
  const Operation &op = GetParam();
  for (bool persistent : {false, true}) {
    const std::string file = directory_.path("x");
    // TempDir is asked for a file name only to learn its folder: taking the last two characters,
    // "/x", off the path leaves the directory.
    LoopResult r = failEveryAllocation(op, persistent, file.substr(0, file.size() - 2));
    if (HasFailure()) return;
    std::printf("%-52s %s: %d allocation points\n", op.name,
                persistent ? "persistent" : "one failing", r.points);
    // Both passes go through the same operation, so only the first is noted and no point enters
    // the total twice.
    if (!persistent) pointsByOperation()[op.name] = r.points;
  }
}

// GoogleTest allows only letters, digits and underscores in parameter names and needs each name to
// be unique. Other characters become '_', which could make two names equal, so the index comes
// first: the first row is 0_QX_AllocTexture.
std::string caseName(const ::testing::TestParamInfo<Operation> &info) {
  std::string name;
  for (const char *c = info.param.name; *c; ++c)
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return std::to_string(info.index) + "_" + name;
}

INSTANTIATE_TEST_SUITE_P(Operations, AllocationFailure, ::testing::ValuesIn(kOperations), caseName);

} // namespace
} // namespace qx::hardening
