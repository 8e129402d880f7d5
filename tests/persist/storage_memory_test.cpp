// Memory of the storing and loading exports: every route combined with every
// transfer leaves nothing behind, and a failure at each allocation gives the
// operation's failure result and leaks nothing.

#include "persist/storage_fixture.h"
#include "persist/tiff.h"
#include "persist/tiff_writer.h"

#include <functional>

namespace qx {
namespace {

// Runs the save, load, data block and cookie exports in two ways: along combinations of load route
// and transfer, and with one allocation request after another made to fail. In atEveryAllocation
// the operation closure stores its result in a variable of the test, and the check closure judges
// that result and releases it. Memory counts are taken before the operation and compared after
// check, so the release in check is part of the contract. The apply step in Cookies has its own
// loop, which builds a fresh target before the failure is armed.
class StorageMemory : public Storage {
protected:
  // Runs the operation with the nth allocation request failing, for n = 1,
  // 2, ... until it runs without a failure. check is given whether a request
  // failed and releases what the operation made; nothing may be left.
  void atEveryAllocation(const std::function<void()> &operation,
                         const std::function<void(bool failed)> &check) {
    // There is no upper bound on n. An operation that makes three requests fails at n = 1, 2 and 3
    // and runs through at n = 4, where check gets false and the loop ends.
    for (int32_t n = 1;; ++n) {
      SCOPED_TRACE(::testing::Message() << "allocation " << n);
      MemoryStats before = memoryStats();
      int32_t platform = platformBlockCount();
      memFailAfter(n);
      operation();
      bool failed = memFailures() > 0;
      // Disarmed before check, so that work done there, such as taking a stream for comparison,
      // does not run into a failure still waiting.
      memFailAfter(0);
      check(failed);
      EXPECT_EQ(memoryStats().pointerCount, before.pointerCount);
      EXPECT_EQ(memoryStats().handleCount, before.handleCount);
      EXPECT_EQ(platformBlockCount(), platform);
      // An ASSERT inside check leaves only that lambda, so HasFailure is what stops the loop after
      // one.
      if (!failed || HasFailure()) return;
    }
  }
};

TEST_F(StorageMemory, EveryRouteWithEveryTransfer) {
  // Four sources, four targets, eleven kinds and three current layers make 528 transfers, all from
  // this one texture's contents.
  Texture *source = rich();
  std::string file = path("r.nxo");
  ASSERT_EQ(QX_SaveTexture(source, file.c_str(), 0, nullptr), 1);
  Bytes stream = streamOf(source);
  test::TiffWriter w(false);
  std::string tiff =
      write("r.tif", w.file({{{kTextureTag, 1, static_cast<uint32_t>(stream.size()), stream}}}));
  // The size is asked for first because the caller provides the block; the same variable then
  // tells the export how much room there is.
  int32_t size = QX_GetDataBlockSize(source, 0, nullptr);
  Bytes block(static_cast<size_t>(size));
  ASSERT_EQ(QX_Texture2DataBlock(source, block.data(), &size, 0, nullptr), 0);
  QX_TextureCookie *cookie = QX_Texture2Cookie(source);

  // The closures refer to the block, the cookie and the file names above, so these must live until
  // the loops are done. Each call gives a texture that the caller has to free.
  const std::function<Texture *()> routes[] = {
      [&] { return QX_LoadTexture(file.c_str(), 0, nullptr); },
      [&] { return QX_DataBlock2Texture(block.data(), size, 0, nullptr); },
      [&] { return QX_Cookie2Texture(cookie); },
      [&] { return QX_LoadTexture(tiff.c_str(), 0, nullptr); },
  };
  for (const auto &from : routes) {
    for (const auto &to : routes) {
      for (int16_t kind = -1; kind <= 9; ++kind) {
        for (int16_t current : {int16_t{1}, int16_t{-1}, int16_t{-2}}) {
          Texture *s = from();
          Texture *t = to();
          ASSERT_NE(s, nullptr);
          ASSERT_NE(t, nullptr);
          s->currentLayerIndex = current;
          t->currentLayerIndex = current;
          const int16_t ids[] = {0, 16, 34, 42, 59, 65};
          QX_ApplyTextureElements(&s, &t, kind, 6, ids);
          // The transfer takes the target by address and can leave t pointing at the source.
          // Freeing both names would then release one texture twice.
          if (s != t) QX_FreeTexture(s);
          QX_FreeTexture(t);
        }
      }
      // The same cookie is applied once per pair of routes, sixteen times in all, and freed only
      // after the loops.
      Texture *t = to();
      QX_ApplyCookie(cookie, &t, 1);
      QX_FreeTexture(t);
    }
  }
  QX_FreeTextureCookie(cookie);
}

TEST_F(StorageMemory, SaveAndLoad) {
  Texture *t = rich();
  int16_t values[3] = {1, 2, 3};
  // Element sizes are in bytes: three int16_t values make 6.
  QX_TrailingElement out[] = {{2, 6, values}};
  std::string p = path("m.nxo");
  int16_t saved = -1;
  // The last pass is the one without a failure, so a complete file is left for the load below.
  atEveryAllocation([&] { saved = QX_SaveTexture(t, p.c_str(), 1, out); },
                    [&](bool failed) { EXPECT_EQ(saved, failed ? 0 : 1); });
  Bytes stream = streamOf(t);
  int16_t back[3] = {};
  QX_TrailingElement in[] = {{2, 6, back}};
  Texture *loaded = nullptr;
  atEveryAllocation([&] { loaded = QX_LoadTexture(p.c_str(), 1, in); },
                    [&](bool failed) {
                      if (!failed) {
                        ASSERT_NE(loaded, nullptr);
                        EXPECT_EQ(streamOf(loaded), stream);
                        EXPECT_EQ(back[2], 3);
                      }
                      // The operation assigns loaded on every pass, so a texture freed in one pass
                      // is not freed again in the next.
                      QX_FreeTexture(loaded);
                    });
}

TEST_F(StorageMemory, DataBlocks) {
  Texture *t = rich();
  Bytes element(20000, 9);
  int32_t values[2] = {5, 6};
  QX_TrailingElement out[] = {{1, 20000, element.data()}, {3, 8, values}};
  const int32_t full = QX_GetDataBlockSize(t, 2, out);
  ASSERT_GT(full, 8192);
  int32_t size = 0;
  atEveryAllocation([&] { size = QX_GetDataBlockSize(t, 2, out); },
                    [&](bool failed) { EXPECT_EQ(size, failed ? 0 : full); });

  Bytes block(static_cast<size_t>(full));
  int16_t result = -1;
  atEveryAllocation(
      [&] {
        // The call gets size by address, so it is set anew: a value left by a failed pass must not
        // become the room offered in the next.
        size = full;
        result = QX_Texture2DataBlock(t, block.data(), &size, 2, out);
      },
      [&](bool failed) {
        if (!failed) {
          EXPECT_EQ(result, 0);
          EXPECT_EQ(size, full);
        } else {
          // The RAM file, the growth for the elements, the buffer of the
          // swapped values.
          EXPECT_TRUE(result == QX_ERR_NO_MEMORY || result == QX_ERR_INCOMPLETE) << result;
        }
      });

  Bytes stream = streamOf(t);
  Texture *loaded = nullptr;
  // The block carries two elements but the load asks for none, and the texture must still come out
  // whole.
  atEveryAllocation([&] { loaded = QX_DataBlock2Texture(block.data(), full, 0, nullptr); },
                    [&](bool failed) {
                      if (!failed) {
                        ASSERT_NE(loaded, nullptr);
                        EXPECT_EQ(streamOf(loaded), stream);
                      }
                      QX_FreeTexture(loaded);
                    });
}

TEST_F(StorageMemory, Cookies) {
  Texture *t = rich();
  t->currentLayerIndex = 1; // applied below as a layer copy
  Bytes stream = streamOf(t);
  QX_TextureCookie *cookie = nullptr;
  atEveryAllocation([&] { cookie = QX_Texture2Cookie(t); },
                    [&](bool failed) {
                      EXPECT_EQ(cookie == nullptr, failed);
                      // After a failed pass cookie is null, so this also covers freeing a null
                      // cookie.
                      QX_FreeTextureCookie(cookie);
                    });

  cookie = QX_Texture2Cookie(t);
  Texture *read = nullptr;
  atEveryAllocation([&] { read = QX_Cookie2Texture(cookie); },
                    [&](bool failed) {
                      if (!failed) {
                        ASSERT_NE(read, nullptr);
                        EXPECT_EQ(streamOf(read), stream);
                      }
                      QX_FreeTexture(read);
                    });

  // Applying: the read and then the layer copy with its map and tables.
  Texture *target = nullptr;
  int32_t result = 0;
  for (int32_t n = 1;; ++n) {
    SCOPED_TRACE(n);
    // Taken after the cookie exists and before the target does, so the cookie is in both counts
    // and only the target's blocks can make a difference.
    int32_t blocks = memoryStats().pointerCount;
    target = QX_AllocTexture();
    QX_AddColorLayer(target);
    target->currentLayerIndex = 1;
    // Armed only now, so that n counts the requests of the apply and not those that built the
    // target.
    memFailAfter(n);
    result = QX_ApplyCookie(cookie, &target, 1);
    bool failed = memFailures() > 0;
    memFailAfter(0);
    ColorLayer *layer = GetLayer(target, 1);
    if (!failed) {
      // The result is the number of live pointer blocks, so it has to be compared before the
      // target is freed.
      EXPECT_EQ(result, memoryStats().pointerCount);
      EXPECT_EQ(layer->kind, GetLayer(t, 1)->kind);
    } else {
      EXPECT_TRUE(result == QX_ERR_NO_TEXTURE || result == memoryStats().pointerCount);
    }
    // A map or table that could not be copied is missing, never shared: the
    // target releases exactly what it holds.
    QX_FreeTexture(target);
    EXPECT_EQ(memoryStats().pointerCount, blocks);
    if (!failed || HasFailure()) break;
  }
  QX_FreeTextureCookie(cookie);
}

} // namespace
} // namespace qx
