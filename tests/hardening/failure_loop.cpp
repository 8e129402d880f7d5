// The allocation-failure loop and the checks it makes after every run.

#include "failure_loop.h"

#include "calling_context.h"
#include "colormap/colormap.h"
#include "frame/texture.h"
#include "render/pixmap.h"
#include "support/memory.h"
#include "support/rand.h"
#include "support/vartable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace qx::hardening {
namespace {

// Compared as one value, so a single EXPECT_EQ covers the three kinds of block, and a leak in one
// cannot be offset by another.
struct Counts {
  int32_t pointers, handles, platform;
  bool operator==(const Counts &) const = default;
};

// Found by GoogleTest when the EXPECT_EQ on counts fails; without it the message would show raw
// bytes.
std::ostream &operator<<(std::ostream &out, const Counts &c) {
  return out << c.pointers << " pointer, " << c.handles << " handle and " << c.platform
             << " platform blocks";
}

Counts counts() {
  const MemoryStats s = memoryStats();
  return {s.pointerCount, s.handleCount, platformBlockCount()};
}

// A null table counts as intact, since a table may be absent; otherwise the record size must be
// the caller's, and a step below 1 is rejected.
bool tableIntact(const VarTable *table, uint32_t recordSize) {
  return !table ||
         (table->recordSize == recordSize && table->count <= table->capacity && table->step >= 1);
}

void expectValidMap(QX_PixMap *map, const std::string &what) {
  if (!map) return;
  EXPECT_GE(map->cacheCount, 0) << what;
  EXPECT_LE(map->cacheCount, kCacheSlots) << what;
  for (int i = 0; i < map->cacheCount; ++i) EXPECT_NE(map->caches[i], nullptr) << what;
  if (map->cacheCount > 0) {
    EXPECT_NE(map->lightCache, nullptr) << what;
  }
  // The colour is ignored: the point is that reading a pixel still works after a failed
  // allocation.
  double r, g, b;
  QX_GetPixel(map, 0, 0, &r, &g, &b);
}

// Frees everything the world holds, each object once.
void release(World &w) {
  // The operation may hand back a texture it was given, so equal pointers are collapsed here to
  // avoid a double free.
  std::vector<QX_Texture *> textures;
  for (QX_Texture *t : {w.texture, w.other, w.madeTexture})
    if (t && std::find(textures.begin(), textures.end(), t) == textures.end())
      textures.push_back(t);
  // A prepared texture holds its pixel map locked: clean up first.
  for (QX_Texture *t : textures) QX_RenderCleanup(t);
  for (QX_Texture *t : textures) QX_FreeTexture(t);
  for (QX_PixMap *m : {w.map, w.madeMap})
    if (m) QX_FreePixMap(m);
  for (QX_TextureCookie *c : {w.cookie, w.madeCookie})
    if (c) QX_FreeTextureCookie(c);
  colorMapDiscardPreserved();
  // Resetting the world clears the directory too, yet the next run's prepare may need it, so it is
  // carried across.
  const std::string directory = w.directory;
  w = World{};
  w.directory = directory;
}

// Must run before release(), which nulls these pointers.
void expectValidWorld(const World &w, const std::string &what) {
  for (QX_Texture *t : {w.texture, w.other, w.madeTexture})
    if (t) expectValidTexture(t, what);
  expectValidMap(w.map, what);
  expectValidMap(w.madeMap, what);
}

} // namespace

void expectValidTexture(QX_Texture *texture, const std::string &what) {
  int32_t n = 0;
  // The bound ends the walk at n = 32768 if a damaged list loops back on itself; the count
  // comparison below then reports it.
  for (ColorLayer *layer = texture->layers; layer && n <= INT16_MAX; layer = layer->next, ++n) {
    EXPECT_TRUE(tableIntact(layer->colorMap, sizeof(ColorSpan))) << what << ": layer " << n;
    for (VarTable *host :
         {layer->hostTableA, layer->hostTableB, layer->hostTableC, layer->hostTableD})
      EXPECT_TRUE(tableIntact(host, 4)) << what << ": layer " << n;
  }
  EXPECT_EQ(n, texture->layerCount) << what << ": the layer count names the list";
  EXPECT_TRUE(tableIntact(texture->hostTable, 4)) << what;
  EXPECT_TRUE(tableIntact(texture->bump.hostTableA, 4)) << what;
  EXPECT_TRUE(tableIntact(texture->bump.hostTableB, 4)) << what;
  for (int16_t i = 0; i < texture->layerCount; ++i) {
    double location;
    QX_Rgba left, right, colour;
    // The body is empty on purpose: the call does the reading, and a zero answer ends the pins of
    // layer i.
    for (int16_t pin = 0; QX_EnumPins(texture, i, pin, &location, &left, &right) != 0; ++pin) {
    }
    QX_GetColorAt(texture, i, 0.5, &colour);
    EXPECT_NE(QX_GetColorLayerName(texture, i), nullptr) << what;
  }
}

void setElements(World &w) {
  w.buffers[0].assign(10, 0);
  w.buffers[1].assign(4, 0);
  for (size_t i = 0; i < 10; ++i) w.buffers[0][i] = static_cast<uint8_t>(i + 1);
  w.buffers[1] = {0x12, 0x34, 0x56, 0x78};
  // The elements point into the vectors, so the buffers are filled first and must not be resized
  // while the elements are in use. The second number is the buffer's length in bytes.
  w.elements[0] = {1, 10, w.buffers[0].data()};
  w.elements[1] = {2, 4, w.buffers[1].data()};
}

LoopResult failEveryAllocation(const Operation &op, bool persistent, const std::string &directory) {
  // No operation here makes anywhere near this many requests; the bound
  // only keeps a broken hook from looping for ever.
  constexpr int32_t kMaxRequests = 100000;
  LoopResult result;
  World w;
  w.directory = directory;
  for (int32_t n = 1; n <= kMaxRequests; ++n) {
    const std::string what = std::string(op.name) +
                             (persistent ? ", every request from " : ", request ") +
                             std::to_string(n) + " failing";
    // Taken before prepare, so the comparison after release also covers the blocks of the objects
    // built for the run.
    const Counts before = counts();
    // Random colour maps draw from the thread's generator: every run starts
    // from the same state, so that it makes the same requests.
    qx::srand(qxtest::threadRandom(), 1);
    op.prepare(w);
    // Armed only after prepare, so n counts the operation's own requests.
    memFailAfter(n, persistent);
    const int64_t answer = op.run(w);
    const int32_t failures = memFailures();
    // Switched off before the checks, whose own allocations must not fail.
    memFailAfter(0);
    ++result.runs;
    if (failures == 0) {
      EXPECT_TRUE(op.succeeded(w, answer)) << what << " (no request failed): answered " << answer;
      // An operation making 3 requests fails at n = 1, 2 and 3 and gets through at n = 4, giving
      // points 3 and runs 4.
      result.points = n - 1;
    } else {
      EXPECT_TRUE(op.failed(w, answer)) << what << ": answered " << answer;
    }
    expectValidWorld(w, what);
    release(w);
    EXPECT_EQ(counts(), before) << what << ": blocks leaked";
    // HasFailure() also sees failures recorded earlier in the same test; stopping on one leaves
    // points at 0 unless this run had no failed request.
    if (failures == 0 || ::testing::Test::HasFailure()) break;
  }
  return result;
}

} // namespace qx::hardening
