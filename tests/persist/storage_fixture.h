// The fixture of the tests of stored textures: a temporary directory for the
// files they write, textures released at the end, and a check that every
// pointer, handle and platform block taken during a test was given back.
#pragma once

#include "persist/leak_check.h"
#include "persist/nxo_support.h"
#include "persist/temp_dir.h"

#include "qx32100.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qx {

class Storage : public LeakCheck {
protected:
  void SetUp() override {
    FreePtr(QX_ALLOC_PTR(1)); // the pool's first chunk
    LeakCheck::SetUp();
    platformBlocks_ = platformBlockCount();
  }
  void TearDown() override {
    for (Texture *t : textures_) QX_FreeTexture(t);
    textures_.clear();
    EXPECT_EQ(platformBlockCount(), platformBlocks_) << "platform blocks leaked";
    LeakCheck::TearDown();
  }
  // A texture released at the end of the test.
  Texture *keep(Texture *t) {
    if (t) textures_.push_back(t);
    return t;
  }
  // A texture with a value of its own in every stored field, two layers of
  // three spans and host-data tables.
  Texture *rich() {
    Texture *t = keep(QX_AllocTexture());
    fillTexture(t, 2, 3, true);
    return t;
  }
  Texture *plain() { return keep(QX_AllocTexture()); }
  std::string path(const std::string &name) const { return dir_.path(name); }
  std::string write(const std::string &name, const Bytes &bytes) const {
    return dir_.write(name, bytes);
  }
  static Bytes read(const std::string &p) { return test::TempDir::read(p); }

private:
  test::TempDir dir_;
  std::vector<Texture *> textures_;
  int32_t platformBlocks_ = 0;
};

// The stream that the texture gives: two textures are equal when they give
// the same stream.
inline Bytes streamOf(const Texture *t) {
  return writeTexture(t);
}

inline Bytes operator+(Bytes a, const Bytes &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

} // namespace qx
