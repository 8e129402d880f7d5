// A texture with one colour layer, set up for shading single samples: an
// identity layer transform, the plain tiling pass and the layer's default map
// from black to white, so that a shader's value t comes back as the layer
// colour's r, clamped to 0..1.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "calling_context.h"
#include "frame/texture.h"
#include "library_setup.h"
#include "qx32100.h"
#include "shading/shaders.h"
#include "shading/tile_pass.h"
#include "support/matrix.h"

namespace qxtest {

using qx::Point3;
using qx::Rgba;

inline std::vector<Point3> samplePoints(int n, double lo, double hi, uint64_t seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> d(lo, hi);
  std::vector<Point3> points(n);
  for (Point3 &p : points) p = {d(gen), d(gen), d(gen)};
  return points;
}

inline double clamp01(double t) {
  return t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
}

class ShaderTest : public testing::Test {
protected:
  static void SetUpTestSuite() { ensureLibrary(); }

  void SetUp() override {
    texture = QX_AllocTexture();
    ASSERT_NE(texture, nullptr);
    layer = qx::GetLayer(texture, 0);
    ASSERT_NE(layer, nullptr);
    qx::buildMatrices(&texture->sample.layerMatrix, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, 1.0);
    texture->sample.currentLayer = layer;
    pass(qx::TilePlain, {0, 0, 0});
  }
  void TearDown() override { QX_FreeTexture(texture); }

  // Sets the tiling pass for pixel (column, row) of a 101 x 51 map whose
  // origin is (-4, -2); answers the point the shader is to read.
  Point3 pass(int16_t tilePass, const Point3 &p, int16_t column = 0, int16_t row = 0) {
    return qx::setTilePass(qxtest::threadTile(), qx::TileFrame{-4.0, -2.0, column, row, 101, 51}, p,
                           tilePass);
  }

  // The layer colour of one sample at the shading point p.
  Rgba shade(int16_t kind, const Point3 &p) {
    layer->kind = kind;
    texture->sample.shadingPoint = p;
    texture->sample.layerColor = qx::ClearColor;
    qx::shadeLayer(texture, qxtest::threadContext());
    return texture->sample.layerColor;
  }
  double value(int16_t kind, const Point3 &p) { return shade(kind, p).r; }

  qx::Texture *texture = nullptr;
  qx::ColorLayer *layer = nullptr;
};

} // namespace qxtest
