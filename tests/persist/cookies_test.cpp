// Cookies: made from a texture, read any number of times, applied to a
// target through element transfer, and pointers that name no cookie.

#include "persist/storage_fixture.h"

#include "colormap/colormap.h"

namespace qx {
namespace {

// Each test packs a texture into a cookie, a RAM file holding the texture's stream, then reads it
// back or applies it to a target. Results are judged by comparing streams from streamOf, so two
// textures count as equal when they serialize to the same bytes. Cookies made through cookieOf are
// recorded and freed in TearDown before the base fixture cleans up; textures that a test reads
// back are handed to keep.
class Cookies : public Storage {
protected:
  void TearDown() override {
    for (QX_TextureCookie *c : cookies_) QX_FreeTextureCookie(c);
    Storage::TearDown();
  }
  QX_TextureCookie *cookieOf(Texture *t) {
    QX_TextureCookie *c = QX_Texture2Cookie(t);
    if (c) cookies_.push_back(c);
    return c;
  }
  static RamFile *fileOf(QX_TextureCookie *c) { return reinterpret_cast<RamFile *>(c); }
  // Copies the whole capacity, not just length, so a comparison also covers the bytes after the
  // stream's end.
  static Bytes bytesOf(QX_TextureCookie *c) {
    RamFile *f = fileOf(c);
    return Bytes(f->data, f->data + f->capacity);
  }

private:
  std::vector<QX_TextureCookie *> cookies_;
};

TEST_F(Cookies, ACookieIsItsRamFileHoldingTheStreamAndAZeroByte) {
  Texture *t = rich();
  QX_TextureCookie *c = cookieOf(t);
  ASSERT_NE(c, nullptr);
  RamFile *f = fileOf(c);
  ASSERT_TRUE(ramFileIsLive(f));
  Bytes stream = streamOf(t);
  Bytes expected = stream + Bytes{0};
  expected.resize(static_cast<size_t>(f->capacity), 0); // nothing stale after it
  EXPECT_EQ(f->length, static_cast<int32_t>(stream.size() + 1));
  EXPECT_EQ(bytesOf(c), expected);
  EXPECT_EQ(QX_Texture2Cookie(nullptr), nullptr);
}

TEST_F(Cookies, ReadTwiceGivesTwoEqualIndependentTextures) {
  Texture *t = rich();
  QX_TextureCookie *c = cookieOf(t);
  Bytes before = bytesOf(c);
  Texture *a = keep(QX_Cookie2Texture(c));
  Texture *b = keep(QX_Cookie2Texture(c));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(streamOf(a), streamOf(t));
  EXPECT_EQ(streamOf(b), streamOf(t));
  EXPECT_EQ(bytesOf(c), before);
  // Changing one changes nothing of the other.
  Rgba red{1, 0, 0, 1};
  // The edits reach a colour map pin, a layer field and the host table in turn; if the second
  // texture shared one of these with the first, its stream would change too.
  colorMapModifyPin(&a->layers->colorMap, 0, nullptr, nullptr, &red);
  a->layers->kind = 12;
  *VarTableAt<int32_t>(a->hostTable, 0) = -1;
  EXPECT_EQ(streamOf(b), streamOf(t));
}

TEST_F(Cookies, PointersThatNameNoCookie) {
  Texture *t = plain();
  // Made without cookieOf because it is freed on the next line; recording it would make TearDown
  // free it again.
  QX_TextureCookie *freed = QX_Texture2Cookie(t);
  QX_FreeTextureCookie(freed);
  RamFile notACookie{};
  auto *bogus = reinterpret_cast<QX_TextureCookie *>(&notACookie);
  for (QX_TextureCookie *c : {freed, bogus, static_cast<QX_TextureCookie *>(nullptr)}) {
    EXPECT_EQ(QX_Cookie2Texture(c), nullptr);
    Texture *target = t;
    EXPECT_EQ(QX_ApplyCookie(c, &target, 4), QX_ERR_NO_TEXTURE);
    EXPECT_EQ(target, t);
    QX_FreeTextureCookie(c); // nothing happens
  }
}

TEST_F(Cookies, ApplyingACookieTransfersItsTextureAndKeepsTheCookie) {
  Texture *source = plain();
  source->lights[2].state = 1;
  source->roughness = 0.5;
  QX_TextureCookie *c = cookieOf(source);
  Bytes before = bytesOf(c);

  Texture *target = plain();
  target->bump.kind = 2;
  // Success returns the current pointer count, not a zero status. Kind 4 carries over lights and
  // roughness but leaves bump alone, hence the differing bump.kind set beforehand.
  EXPECT_EQ(QX_ApplyCookie(c, &target, 4), memoryStats().pointerCount);
  EXPECT_EQ(target->lights[2].state, 1);
  EXPECT_EQ(target->roughness, 0.5);
  EXPECT_EQ(target->bump.kind, 2);
  EXPECT_EQ(bytesOf(c), before);

  // Kinds 3 and 6 have no ids here: nothing is copied, the read texture is
  // still consumed.
  Bytes kept = streamOf(target);
  EXPECT_EQ(QX_ApplyCookie(c, &target, 6), memoryStats().pointerCount);
  EXPECT_EQ(streamOf(target), kept);

  // An unknown kind or a missing target takes nothing; the texture read is
  // released all the same.
  EXPECT_EQ(QX_ApplyCookie(c, &target, 9), 9);
  EXPECT_EQ(QX_ApplyCookie(c, nullptr, 4), QX_ERR_NO_TEXTURE);
  // A null texture behind a valid pointer is refused for kind 4, whereas kind 0 accepts it and
  // fills it in.
  Texture *none = nullptr;
  EXPECT_EQ(QX_ApplyCookie(c, &none, 4), QX_ERR_NO_TEXTURE);
  EXPECT_EQ(streamOf(target), kept);
}

TEST_F(Cookies, KindZeroReplacesTheTarget) {
  Texture *source = rich();
  QX_TextureCookie *c = cookieOf(source);
  Texture *target = QX_AllocTexture();
  Texture *former = target;
  QX_ApplyCookie(c, &target, 0);
  ASSERT_NE(target, nullptr);
  EXPECT_NE(target, former);
  EXPECT_EQ(streamOf(target), streamOf(source));
  // Kept only after the call, since kind 0 puts a different texture in target; former serves
  // purely as an address to compare.
  keep(target);
  Texture *none = nullptr;
  QX_ApplyCookie(c, &none, 0);
  EXPECT_EQ(streamOf(keep(none)), streamOf(source));
}

} // namespace
} // namespace qx
