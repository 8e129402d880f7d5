// Many host threads at once, each on its own objects: every thread runs the
// whole life of a texture through the interface (edits, automatic colour
// maps, every kind of drawing, files, data blocks, cookies, a TIFF file,
// element transfer) and must get what the same work gives alone on a fresh
// thread, byte for byte, with every block given back once all are done. The
// preserve slot, shared by the process, stays whole under concurrent
// preserves and restores; the allocation-failure hook fails only its own
// thread's requests. Under ThreadSanitizer (make tsan) the same runs show
// that no shared structure is touched without its lock.

#include "colormap/colormap.h"
#include "persist/nxo_support.h"
#include "persist/temp_dir.h"
#include "persist/tiff.h"
#include "persist/tiff_writer.h"
#include "render/bmp_files.h"
#include "render/library_setup.h"
#include "render/pixmap.h"
#include "support/memory.h"

#include "qx32100.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <latch>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qx {
namespace {

constexpr int kHosts = 8;
constexpr int kRounds = 2; // lives of each host, one after another, each on a fresh thread
constexpr int16_t kWidth = 36, kHeight = 28;

// What sets one host's texture apart from the others'.
struct Variant {
  int16_t kinds[3];  // colour shader of each layer, top first after the moves
  int16_t transfer;  // transfer mode of the top layer
  int16_t autoMode;  // automatic colour map of layer 1 (3 and 16 draw random numbers)
  int16_t bumpKind;  // 6 reads the picture
  double randomness; // of light 3
  double tiling;     // of layer 2
};

constexpr Variant kVariants[] = {
    {{20, 21, 10}, 2, 16, 1, 0.3, 0.0},
    {{17, 20, 3}, 10, 3, 6, 0.0, 1.0},
    {{21, 10, 8}, 4, 16, 2, 0.5, 1.0},
    {{10, 2, 20}, 2, 3, 8, 0.2, 0.0},
};
constexpr int kVariantCount = static_cast<int>(std::size(kVariants));

// Everything one life gives, in the order it was made.
struct Record {
  std::vector<std::pair<std::string, Bytes>> items;

  void add(const std::string &what, const void *bytes, size_t n) {
    const auto *p = static_cast<const unsigned char *>(bytes);
    items.emplace_back(what, Bytes(p, p + n));
  }
  void add(const std::string &what, const Bytes &bytes) { items.emplace_back(what, bytes); }
  void add(const std::string &what, int64_t value) { add(what, &value, sizeof value); }
  void addMap(const std::string &what, const PixMap *map) {
    if (!map) return add(what, Bytes{});
    Bytes bytes(map->bits, map->bits + static_cast<size_t>(map->rowBytes) * map->height);
    bytes.insert(bytes.end(), map->alphaPlane, map->alphaPlane + map->width * map->height);
    add(what, bytes);
  }
};

// The files the hosts share (read only) and the folder each writes into.
struct Files {
  std::string folder;
  std::string picture; // a BMP that the image-map layers and the bump map read
};

thread_local int gProgressCalls;

int16_t countProgress(int16_t, int16_t, QX_PixMap *) {
  ++gProgressCalls;
  return 0;
}

int16_t countProgressEx(int16_t, int16_t rowsDone, QX_PixMap *, void *context) {
  static_cast<std::vector<int16_t> *>(context)->push_back(rowsDone);
  return 0;
}

void setShort(QX_Texture *t, int16_t scope, int16_t sub, int16_t id, int16_t value) {
  QX_SetAttr(t, scope, sub, id, &value);
}

void setDouble(QX_Texture *t, int16_t scope, int16_t sub, int16_t id, double value) {
  QX_SetAttr(t, scope, sub, id, &value);
}

// The texture's data block, trailing elements included.
Bytes dataBlockOf(QX_Texture *t, int16_t count, const QX_TrailingElement *elements) {
  int32_t size = QX_GetDataBlockSize(t, count, elements);
  Bytes block(static_cast<size_t>(size > 0 ? size : 0));
  if (size > 0 && QX_Texture2DataBlock(t, block.data(), &size, count, elements) != 0) block.clear();
  return block;
}

// A TIFF file carrying the texture's stream in its texture tag.
Bytes tiffOf(const Texture *t) {
  test::TiffWriter w(false);
  const Bytes stream = writeTexture(t);
  return w.file({{{256, 3, 1, w.shorts({8})},
                  {257, 3, 1, w.shorts({8})},
                  {kTextureTag, 1, static_cast<uint32_t>(stream.size()), stream}}});
}

// Builds the texture: layers added, inserted, moved and deleted, shaders,
// transfer modes and lights set through attributes, pins edited, automatic
// colour maps.
QX_Texture *build(const Variant &v, const Files &files, Record &r) {
  QX_Texture *t = QX_AllocTexture();
  if (!t) return nullptr;
  QX_AddColorLayer(t);
  QX_InsertColorLayer(t, 0);
  QX_AddColorLayer(t);
  QX_MoveColorLayer(t, 3, 0);
  QX_DeleteColorLayer(t, 1);
  QX_InitColorLayer(t, 2);
  r.add("layers", QX_CountColorLayers(t));
  for (int16_t i = 0; i < 3; ++i) {
    setShort(t, i, 0, 19, v.kinds[i]);
    setShort(t, i, 0, 20, i == 0 ? v.transfer : 2);
    setDouble(t, i, 0, 62, 1.5 + i);
    setDouble(t, i, 0, 16, 0.25 * i);
    if (v.kinds[i] == 10) {
      char name[128] = {};
      std::snprintf(name, sizeof name, "%s", files.picture.c_str());
      QX_SetAttr(t, i, 0, QX_ATTR_PICTURE_FILE, name);
      setShort(t, i, 0, 31, static_cast<int16_t>(i % 2));
    }
  }
  setDouble(t, 2, 0, 64, v.tiling);
  setShort(t, -1, 0, 37, v.bumpKind);
  setDouble(t, -1, 0, 38, 0.4);
  if (v.bumpKind == 6) {
    char name[128] = {};
    std::snprintf(name, sizeof name, "%s", files.picture.c_str());
    QX_SetAttr(t, QX_SCOPE_BUMP, 0, QX_ATTR_PICTURE_FILE, name);
  }
  for (int16_t light = 1; light <= 3; ++light) setShort(t, -3, light, 45, 1);
  setDouble(t, -3, 3, 58, v.randomness);
  setDouble(t, -3, 0, 43, 0.2);

  // Pins of layer 0: inserted, moved, recoloured, one deleted.
  const QX_Rgba red{0.9, 0.1, 0.1, 1.0}, blue{0.1, 0.2, 0.8, 0.5}, green{0.2, 0.7, 0.3, 0.75};
  QX_InsertPin(t, 0, 0.3, &red, &blue);
  QX_InsertPin(t, 0, 0.6, &green, &green);
  QX_InsertPin(t, 0, 0.8, &blue, &red);
  const double at = 0.45;
  QX_ModifyPin(t, 0, 1, &at, nullptr, &green);
  QX_DeletePin(t, 0, QX_FindClosestPin(t, 0, 0.79));
  for (int16_t pin = 0;; ++pin) {
    double location;
    QX_Rgba left, right;
    const int16_t kind = QX_EnumPins(t, 0, pin, &location, &left, &right);
    if (kind == 0) break;
    r.add("pin", &location, sizeof location);
  }
  QX_Rgba pinColour{};
  QX_GetAttr(t, 0, 1, QX_ATTR_PIN_COLOR_LEFT, &pinColour);
  r.add("pin attribute", &pinColour, sizeof pinColour);

  // Automatic colour maps, the random ones drawing from this thread's state.
  QX_AutoColor(t, 1, &red, &green, v.autoMode);
  QX_AutoColor(t, 2, &blue, &red, 16);
  QX_Rgba c{};
  QX_GetColorAt(t, 1, 0.37, &c);
  r.add("auto colour", &c, sizeof c);
  return t;
}

// Every drawing of the prepared texture: serial with progress, continued with
// layer caches (twice: shading, then from clean caches), in strips, on three
// threads and in floating point.
void drawAll(QX_Texture *t, Record &r) {
  QX_PixMap *map = QX_AllocPixMap(kWidth, kHeight);
  QX_RenderPrepare(t, map);
  gProgressCalls = 0;
  QX_DrawTexture(t, map, 1, 4, countProgress);
  r.addMap("serial", map);
  r.add("serial progress", gProgressCalls);
  QX_Rgba sample{0.5, 0.5, 0.5, 1.0};
  QX_GetTextureColor(t, 0.3, -0.2, 0.0, 0.0, 0.0, 1.0, 0.25, 0.75, &sample);
  r.add("sample", &sample, sizeof sample);
  QX_DrawTexture(t, map, 3, 0, nullptr);
  r.addMap("serial step 3", map);

  QX_PixMap *stripMap = QX_AllocPixMap(kWidth, kHeight / 4);
  for (int16_t index = 0; index < 4; ++index) {
    int16_t rect[4] = {};
    r.add("strip result", QX_DrawTextureStrip(t, stripMap, kWidth, kHeight, index, rect));
    r.add("strip rect", rect, sizeof rect);
    r.addMap("strip", stripMap);
  }
  QX_FreePixMap(stripMap);
  QX_RenderCleanup(t);

  QX_PixMap *cached = QX_AllocPixMap(kWidth, kHeight);
  QX_AllocCaches(cached, QX_CountColorLayers(t));
  QX_RenderPrepare(t, cached);
  for (int pass = 0; pass < 2; ++pass) {
    int16_t last = 0;
    while (QX_DrawTextureContinue(t, cached, 1, 5, &last) != 0) r.add("last row", last);
    r.addMap("continued", cached);
    for (int16_t slot = 0; slot < QX_CountColorLayers(t); ++slot)
      r.addMap("cache", QX_GetLayerCache(cached, slot));
    r.addMap("light cache", QX_GetLayerCache(cached, -3));
  }
  QX_SetCacheDirty(cached, -1, 1);
  std::vector<int16_t> reports;
  r.add("threads result", QXE_DrawTextureThreads(t, cached, 1, 4, 3, countProgressEx, &reports));
  r.add("thread progress", reports.data(), reports.size() * sizeof(int16_t));
  r.addMap("threads", cached);
  std::vector<float> values(static_cast<size_t>(kWidth) * kHeight * 4);
  r.add("float",
        QXE_DrawTextureFloat(t, map, 2, 0, 2, values.data(), QXE_PIXELS_FLOAT, nullptr, nullptr));
  r.add("float pixels", values.data(), values.size() * sizeof(float));
  QX_RenderCleanup(t);
  QX_FreePixMap(cached);
  QX_FreePixMap(map);
}

// Stores and loads the texture every way, and moves parts between the
// textures read back.
void storeAll(QX_Texture *&t, const Files &files, int host, Record &r) {
  char bytes[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  int16_t shorts[2] = {0x1234, -2};
  const QX_TrailingElement out[2] = {{1, sizeof bytes, bytes}, {2, sizeof shorts, shorts}};
  const std::string name = files.folder + "/host" + std::to_string(host);

  const std::string file = name + ".qxt";
  r.add("save", QX_SaveTexture(t, file.c_str(), 2, out));
  r.add("file", test::TempDir::read(file));
  char bytesBack[10] = {};
  int16_t shortsBack[2] = {};
  QX_TrailingElement in[2] = {{1, sizeof bytesBack, bytesBack}, {2, sizeof shortsBack, shortsBack}};
  QX_Texture *loaded = QX_LoadTexture(file.c_str(), 2, in);
  r.add("elements back", bytesBack, sizeof bytesBack);
  r.add("elements back", shortsBack, sizeof shortsBack);

  const Bytes block = dataBlockOf(t, 2, out);
  r.add("data block", block);
  QX_Texture *fromBlock =
      QX_DataBlock2Texture(block.data(), static_cast<int32_t>(block.size()), 0, nullptr);
  r.add("loaded", dataBlockOf(loaded, 0, nullptr));
  r.add("from block", dataBlockOf(fromBlock, 0, nullptr));

  QX_TextureCookie *cookie = QX_Texture2Cookie(t);
  QX_Texture *fromCookie = QX_Cookie2Texture(cookie);
  r.add("from cookie", dataBlockOf(fromCookie, 0, nullptr));

  const std::string tiff = name + ".tif";
  {
    const Bytes image = tiffOf(t);
    FILE *f = std::fopen(tiff.c_str(), "wb");
    if (f) {
      std::fwrite(image.data(), 1, image.size(), f);
      std::fclose(f);
    }
  }
  QX_Texture *fromTiff = QX_LoadTexture(tiff.c_str(), 0, nullptr);
  r.add("from tiff", dataBlockOf(fromTiff, 0, nullptr));

  // The TIFF's texture has opaque pins: its colour maps make a difference.
  // The answers count the blocks of the whole process and are not recorded.
  QX_ApplyTextureElements(&fromTiff, &t, 5, 0, nullptr);
  QX_ApplyTextureElements(&loaded, &fromCookie, 4, 0, nullptr);
  QX_ApplyTextureElements(&fromCookie, &t, 8, 0, nullptr);
  QX_ApplyCookie(cookie, &fromBlock, 2);
  QX_ApplyTextureElements(&fromBlock, &t, 1, 0, nullptr);
  r.add("transferred", dataBlockOf(t, 0, nullptr));
  QX_FreeTextureCookie(cookie);
  for (QX_Texture *left : {loaded, fromBlock, fromCookie, fromTiff})
    if (left) QX_FreeTexture(left);
}

// One whole life of a texture of the variant.
Record life(int host, const Files &files) {
  Record r;
  const Variant &v = kVariants[host % kVariantCount];
  QX_Texture *t = build(v, files, r);
  if (!t) {
    r.add("no texture", 0);
    return r;
  }
  drawAll(t, r);
  storeAll(t, files, host, r);
  // Drawn once more after the transfers.
  QX_PixMap *map = QX_AllocPixMap(kWidth, kHeight);
  QX_RenderPrepare(t, map);
  QX_DrawTexture(t, map, 1, 0, nullptr);
  r.addMap("after transfer", map);
  QX_RenderCleanup(t);
  QX_FreePixMap(map);
  QX_FreeTexture(t);
  return r;
}

struct Counts {
  int32_t pointers, handles, platform;
  bool operator==(const Counts &) const = default;
};

Counts counts() {
  const MemoryStats s = memoryStats();
  return {s.pointerCount, s.handleCount, platformBlockCount()};
}

class ManyHosts : public ::testing::Test {
protected:
  void SetUp() override {
    files_.folder = dir_.path("");
    files_.folder.pop_back();
    test::BmpRecipe recipe;
    recipe.width = 5;
    recipe.height = 4;
    for (uint32_t i = 0; i < 20; ++i) recipe.pixels.push_back(0x102030u * (i + 1) & 0xFFFFFFu);
    files_.picture = dir_.write("picture.bmp", test::makeBmp(recipe));
  }

  test::TempDir dir_;
  Files files_;
};

void expectSame(const Record &got, const Record &want, const std::string &who) {
  ASSERT_EQ(got.items.size(), want.items.size()) << who;
  for (size_t i = 0; i < got.items.size(); ++i) {
    EXPECT_EQ(got.items[i].first, want.items[i].first) << who << ", item " << i;
    EXPECT_TRUE(got.items[i].second == want.items[i].second)
        << who << ": " << want.items[i].first << " (item " << i << ") differs";
  }
}

TEST_F(ManyHosts, EachThreadGetsWhatItGetsAlone) {
  // The host numbers of the reference runs name their own files.
  const Counts before = counts();
  std::array<Record, kVariantCount> alone;
  for (int v = 0; v < kVariantCount; ++v) {
    std::thread fresh([&] { alone[v] = life(v, files_); });
    fresh.join();
  }
  // The lives do what they mean to: every store and load gives a texture,
  // and the drawings show more than one colour.
  for (const Record &r : alone) {
    ASSERT_GT(r.items.size(), 40u);
    for (const auto &[what, bytes] : r.items) {
      if (what == "save") {
        EXPECT_EQ(bytes[0], 1);
      }
      if (what == "loaded" || what == "from block" || what == "from cookie" ||
          what == "from tiff" || what == "transferred") {
        EXPECT_GE(bytes.size(), 8192u) << what;
      }
      if (what == "serial" || what == "threads" || what == "after transfer") {
        std::set<unsigned char> values(bytes.begin(), bytes.end());
        EXPECT_GT(values.size(), 20u) << what;
      }
    }
  }
  EXPECT_EQ(counts(), before) << "the lives alone gave every block back";

  std::vector<std::array<Record, kRounds>> got(kHosts);
  std::latch start(kHosts);
  std::vector<std::thread> hosts;
  for (int h = 0; h < kHosts; ++h)
    hosts.emplace_back([&, h] {
      start.arrive_and_wait();
      for (int round = 0; round < kRounds; ++round)
        std::thread([&, h, round] { got[h][round] = life(h, files_); }).join();
    });
  for (std::thread &h : hosts) h.join();

  for (int h = 0; h < kHosts; ++h)
    for (int round = 0; round < kRounds; ++round)
      expectSame(got[h][round], alone[h % kVariantCount],
                 "host " + std::to_string(h) + " round " + std::to_string(round));
  EXPECT_EQ(counts(), before) << "every block given back";
}

// Every thread preserves its own colour map and restores into a second
// texture of the same size of map, over and over: a restore leaves the map as
// it was (the slot holds a map of another size) or makes it a whole copy of a
// map that some thread preserved; it answers the size of the map. The last
// preserve wins.
TEST(PreserveSlot, ConcurrentPreservesAndRestoresStayWhole) {
  constexpr int kThreads = 8, kIterations = 300;
  auto pinsOf = [](QX_Texture *t) {
    std::vector<double> locations;
    for (int16_t pin = 0;; ++pin) {
      double at;
      QX_Rgba l, r;
      if (QX_EnumPins(t, 0, pin, &at, &l, &r) == 0) break;
      locations.push_back(at);
    }
    return locations;
  };
  const QX_Rgba grey{0.5, 0.5, 0.5, 1.0};
  struct Host {
    QX_Texture *own, *scratch;
    std::vector<double> pins; // of the map it preserves, which names the host
    int32_t size;             // of both maps' blocks
    int faults;
  };
  std::vector<Host> hosts(kThreads);
  for (int h = 0; h < kThreads; ++h) {
    Host &host = hosts[h];
    host.own = QX_AllocTexture();
    host.scratch = QX_AllocTexture();
    ASSERT_NE(host.own, nullptr);
    ASSERT_NE(host.scratch, nullptr);
    // Hosts differ in the number of pins, and so in the size of map.
    for (int p = 0; p <= (h % 2) * 6; ++p) {
      QX_InsertPin(host.own, 0, 0.1 + 0.01 * h + 0.1 * p, &grey, &grey);
      QX_InsertPin(host.scratch, 0, 0.05 + 0.1 * p, &grey, &grey);
    }
    host.pins = pinsOf(host.own);
    QX_PreserveColorMap(host.own, 0);
    host.size = QX_RestoreColorMap(host.own, 0);
    host.faults = 0;
  }
  ASSERT_NE(hosts[0].size, hosts[1].size) << "two sizes of map";

  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int h = 0; h < kThreads; ++h)
    threads.emplace_back([&, h] {
      Host &host = hosts[h];
      start.arrive_and_wait();
      for (int i = 0; i < kIterations; ++i) {
        QX_PreserveColorMap(host.own, 0);
        const std::vector<double> before = pinsOf(host.scratch);
        if (QX_RestoreColorMap(host.scratch, 0) != host.size) ++host.faults;
        const std::vector<double> after = pinsOf(host.scratch);
        bool whole = after == before;
        for (const Host &other : hosts)
          whole = whole || (after == other.pins && other.size == host.size);
        if (!whole) ++host.faults;
      }
    });
  for (std::thread &t : threads) t.join();
  for (int h = 0; h < kThreads; ++h) EXPECT_EQ(hosts[h].faults, 0) << "host " << h;

  QX_PreserveColorMap(hosts[4].own, 0);
  QX_PreserveColorMap(hosts[2].own, 0);
  QX_RestoreColorMap(hosts[6].scratch, 0);
  EXPECT_EQ(pinsOf(hosts[6].scratch), hosts[2].pins) << "the last preserve wins";
  for (Host &host : hosts) {
    QX_FreeTexture(host.own);
    QX_FreeTexture(host.scratch);
  }
  colorMapDiscardPreserved();
}

// The allocation-failure hook belongs to the thread that sets it.
TEST(FailureHook, FailsOnlyTheThreadThatSetIt) {
  memFailAfter(1, true);
  QX_Texture *other = nullptr;
  std::thread([&] { other = QX_AllocTexture(); }).join();
  QX_Texture *mine = QX_AllocTexture();
  const int32_t failures = memFailures();
  memFailAfter(0);
  EXPECT_EQ(mine, nullptr);
  EXPECT_GE(failures, 1);
  ASSERT_NE(other, nullptr) << "another thread's requests do not fail";
  EXPECT_EQ(QX_CountColorLayers(other), 1);
  QX_FreeTexture(other);
}

} // namespace
} // namespace qx
