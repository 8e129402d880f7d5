// The height map's relief and the normal map's style: a procedural bump gives
// the height map the relief whose slopes are the normal map's, in bands as
// whole; the normal map's strength scales its slopes and the relief alike,
// the DirectX convention flips its y, and the style's defaults change no
// byte; bad settings are refused.

#include "library_setup.h"
#include "render/evaluate.h"
#include "render/lighting.h"
#include "render/pixmap.h"
#include "render/prepare.h"

#include "qx32100.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace qx {
namespace {

constexpr int16_t kW = 64, kH = 48;
constexpr double kDegrees = 57.29577951308232;

struct Style {
  double strength = 1.0;
  int16_t convention = QXE_NORMALS_OPENGL;
  bool set = false; // QXE_SetNormalMapStyle called at all
};

// The normal and height maps of a drawing, in the sample type asked, as
// bytes; whole (bandRows 0) or in bands copied into the whole picture.
struct Drawn {
  std::vector<uint8_t> normal, height, lit;
  int16_t result = 0;
};

int64_t sampleBytes(int16_t samples) {
  return samples == QXE_SAMPLES_UINT8 ? 1 : samples == QXE_SAMPLES_UINT16 ? 2 : 4;
}

struct BandCopy {
  QXE_Maps *maps;
  Drawn *out;
  int64_t bytes;
};

int16_t copyBand(void *context, int32_t first, int32_t rows) {
  auto *c = static_cast<BandCopy *>(context);
  const struct {
    int map;
    std::vector<uint8_t> *to;
    int channels;
  } planes[] = {{QXE_MAP_NORMAL, &c->out->normal, 3},
                {QXE_MAP_HEIGHT, &c->out->height, 1},
                {QXE_MAP_LIT, &c->out->lit, 4}};
  for (const auto &p : planes) {
    const size_t row = static_cast<size_t>(kW * p.channels * c->bytes);
    std::memcpy(p.to->data() + first * row, c->maps->buffers[p.map].pixels, row * rows);
  }
  return 0;
}

Drawn draw(void (*build)(Texture *), int16_t samples, int32_t bandRows = 0, const Style &style = {},
           int32_t threads = 3, int16_t step = 1) {
  Texture *t = QX_AllocTexture();
  PixMap *map = QX_AllocPixMap(kW, kH);
  build(t);
  if (style.set) {
    EXPECT_EQ(QXE_SetNormalMapStyle(t, style.strength, style.convention), QX_OK);
  }
  QX_RenderPrepare(t, map);
  Drawn out;
  const int64_t bytes = sampleBytes(samples);
  out.normal.assign(static_cast<size_t>(kW * kH * 3 * bytes), 0);
  out.height.assign(static_cast<size_t>(kW * kH * bytes), 0);
  out.lit.assign(static_cast<size_t>(kW * kH * 4 * bytes), 0);
  const int32_t rows = bandRows ? bandRows + step : kH;
  std::vector<uint8_t> bands[3];
  uint8_t *whole[3] = {out.normal.data(), out.height.data(), out.lit.data()};
  const int ids[3] = {QXE_MAP_NORMAL, QXE_MAP_HEIGHT, QXE_MAP_LIT};
  const int channels[3] = {3, 1, 4};
  QXE_Maps maps{};
  for (int k = 0; k < 3; ++k) {
    bands[k].assign(static_cast<size_t>(kW * rows * channels[k] * bytes), 0);
    maps.buffers[ids[k]] = {bandRows ? bands[k].data() : whole[k], samples, 0, 0};
  }
  BandCopy copy{&maps, &out, bytes};
  if (bandRows) {
    maps.bandRows = bandRows;
    maps.band = copyBand;
    maps.bandContext = &copy;
  }
  out.result = QXE_DrawTextureMaps(t, map, step, 0, threads, &maps, nullptr, nullptr);
  QX_RenderCleanup(t);
  QX_FreePixMap(map);
  QX_FreeTexture(t);
  return out;
}

std::vector<float> floats(const std::vector<uint8_t> &bytes) {
  std::vector<float> v(bytes.size() / sizeof(float));
  std::memcpy(v.data(), bytes.data(), bytes.size());
  return v;
}

// Dents: the slope of a noise height; Bumps: vector noise, which has a curl.
void dents(Texture *t) {
  GetLayer(t, 0)->kind = kColorMarble;
  t->bump.kind = kBumpDents;
  t->bump.amplitude = 0.6;
  t->bump.magnification = 4.0;
}
void tilingDents(Texture *t) {
  dents(t);
  t->bump.tiling = 1.0;
}
void bumps(Texture *t) {
  GetLayer(t, 0)->kind = kColorMarble;
  t->bump.kind = kBumpBumps;
  t->bump.amplitude = 0.6;
}
void unlitCells(Texture *t) {
  GetLayer(t, 0)->kind = kColorCellular;
  t->bump.kind = kBumpCellular;
  for (Light &l : t->lights) l.state = 0;
}
void bevelledWrinkles(Texture *t) {
  GetLayer(t, 0)->kind = kColorSpots;
  t->geometryType = kGeometryBevel;
  t->bevelWidth = 0.4;
  t->bump.kind = kBumpWrinkles;
}

// The mean angle, in degrees, between the normal map and the normals of the
// height map by central differences at the picture's scale (a height d
// stands d x width pixels), over the pixels inside the border; and the
// normal map's mean lean from (0, 0, 1).
struct Agreement {
  double angle = 0.0, lean = 0.0;
};

Agreement agreement(const Drawn &d) {
  const std::vector<float> n = floats(d.normal), h = floats(d.height);
  Agreement a;
  int count = 0;
  for (int y = 1; y < kH - 1; ++y)
    for (int x = 1; x < kW - 1; ++x) {
      const auto at = [&](int i, int j) { return h[static_cast<size_t>(j * kW + i)] * kW; };
      const double dx = (at(x + 1, y) - at(x - 1, y)) * 0.5;
      const double dy = (at(x, y + 1) - at(x, y - 1)) * 0.5; // down the picture
      // The OpenGL convention's y points up the picture.
      double hx = -dx, hy = dy, hz = 1.0;
      const double l = std::sqrt(hx * hx + hy * hy + hz * hz);
      hx /= l, hy /= l, hz /= l;
      const size_t i = static_cast<size_t>(y * kW + x) * 3;
      const double dot = hx * n[i] + hy * n[i + 1] + hz * n[i + 2];
      a.angle += std::acos(std::fmin(1.0, dot)) * kDegrees;
      a.lean += std::acos(std::fmin(1.0, static_cast<double>(n[i + 2]))) * kDegrees;
      ++count;
    }
  a.angle /= count;
  a.lean /= count;
  return a;
}

// The slopes (along the rows, down the columns) of the OpenGL-style normal
// map, in pixels per pixel.
void slopesOf(const Drawn &d, std::vector<double> &gx, std::vector<double> &gy) {
  const std::vector<float> n = floats(d.normal);
  gx.assign(static_cast<size_t>(kW * kH), 0.0);
  gy.assign(gx.size(), 0.0);
  for (size_t i = 0; i < gx.size(); ++i) {
    gx[i] = -n[i * 3] / n[i * 3 + 2];
    gy[i] = n[i * 3 + 1] / n[i * 3 + 2];
  }
}

// The height (picture widths) whose central differences inside the border
// come nearest to the normal map's slopes: no height does better by the
// measure of agreement(). Conjugate gradients on the normal equations.
std::vector<float> leastSquaresHeight(const Drawn &d) {
  std::vector<double> gx, gy;
  slopesOf(d, gx, gy);
  const size_t n = gx.size();
  const auto inner = [](int x, int y) { return x > 0 && x < kW - 1 && y > 0 && y < kH - 1; };
  // out = D^T D h, and D^T of the slopes, D the central differences.
  const auto normal = [&](const std::vector<double> &h, std::vector<double> &out, bool slopes) {
    out.assign(n, 0.0);
    for (int y = 1; y < kH - 1; ++y)
      for (int x = 1; x < kW - 1; ++x) {
        const size_t i = static_cast<size_t>(y * kW + x);
        const double dx = slopes ? gx[i] : (h[i + 1] - h[i - 1]) * 0.5;
        const double dy = slopes ? gy[i] : (h[i + kW] - h[i - kW]) * 0.5;
        out[i + 1] += dx * 0.5, out[i - 1] -= dx * 0.5;
        out[i + kW] += dy * 0.5, out[i - kW] -= dy * 0.5;
      }
    (void)inner;
  };
  std::vector<double> h(n, 0.0), r, p, q;
  normal(h, r, true);
  p = r;
  double rr = 0.0;
  for (double v : r) rr += v * v;
  for (int k = 0; k < 4000 && rr > 1e-24; ++k) {
    normal(p, q, false);
    double pq = 0.0;
    for (size_t i = 0; i < n; ++i) pq += p[i] * q[i];
    if (!(pq > 0.0)) break;
    const double alpha = rr / pq;
    double next = 0.0;
    for (size_t i = 0; i < n; ++i) {
      h[i] += alpha * p[i];
      r[i] -= alpha * q[i];
      next += r[i] * r[i];
    }
    for (size_t i = 0; i < n; ++i) p[i] = r[i] + next / rr * p[i];
    rr = next;
  }
  std::vector<float> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<float>(h[i] / kW);
  return out;
}

// The drawing with its height map replaced by the least-squares height.
Drawn withLeastSquaresHeight(const Drawn &d) {
  Drawn best = d;
  const std::vector<float> h = leastSquaresHeight(d);
  std::memcpy(best.height.data(), h.data(), h.size() * sizeof(float));
  return best;
}

TEST(Relief, ANoiseBumpGivesTheHeightMapTheReliefOfTheNormalMap) {
  const struct {
    const char *name;
    void (*build)(Texture *);
    double most; // of the mean lean that the height's normals may miss (a flat height: all)
  } cases[] = {{"dents", dents, 0.5},
               {"tiling dents", tilingDents, 0.5},
               {"unlit cells", unlitCells, 0.5},
               // Vector noise is no height's slope: only its gradient part
               // can be followed.
               {"bumps", bumps, 0.8}};
  for (const auto &c : cases) {
    const Drawn d = draw(c.build, QXE_SAMPLES_FLOAT);
    ASSERT_EQ(d.result, QX_OK) << c.name;
    const std::vector<float> h = floats(d.height);
    float low = h[0], high = h[0];
    for (float v : h) low = std::fmin(low, v), high = std::fmax(high, v);
    EXPECT_EQ(high, 1.0f) << c.name << ": the relief's top is the top face";
    EXPECT_LT(low, 1.0f) << c.name << ": the relief goes below it";
    const Agreement a = agreement(d), best = agreement(withLeastSquaresHeight(d));
    EXPECT_GT(a.lean, 1.0) << c.name;
    // The goal: within 1.25 times what the least-squares height reaches, or
    // 0.25 degrees more; and far from the lean a flat height map leaves.
    EXPECT_LT(a.angle, std::fmax(1.25 * best.angle, best.angle + 0.25)) << c.name;
    EXPECT_LT(a.angle, c.most * a.lean) << c.name;
  }
}

TEST(Relief, ATilingBumpsReliefMeetsAcrossTheEdges) {
  const Drawn d = draw(tilingDents, QXE_SAMPLES_FLOAT);
  const std::vector<float> h = floats(d.height);
  // The step across the seam is like the steps next to it, not a cliff.
  double seam = 0.0, inner = 0.0;
  for (int y = 0; y < kH; ++y) {
    const size_t row = static_cast<size_t>(y * kW);
    seam += std::fabs(h[row] - h[row + kW - 1]);
    inner += std::fabs(h[row + 1] - h[row]) + std::fabs(h[row + kW - 1] - h[row + kW - 2]);
  }
  EXPECT_LT(seam, inner);
}

TEST(Relief, BandsGiveTheWholeDrawingsBytes) {
  for (void (*build)(Texture *) : {dents, tilingDents, bevelledWrinkles, unlitCells})
    for (int16_t samples : {QXE_SAMPLES_UINT16, QXE_SAMPLES_FLOAT})
      for (int16_t step : {1, 2}) {
        const Style style{2.5, QXE_NORMALS_DIRECTX, true};
        const Drawn whole = draw(build, samples, 0, style, 1, step);
        for (int32_t bandRows : {1, 7, 20}) {
          const Drawn banded = draw(build, samples, bandRows, style, 4, step);
          ASSERT_EQ(banded.result, QX_OK);
          EXPECT_EQ(banded.height, whole.height) << "samples " << samples << " bands " << bandRows;
          EXPECT_EQ(banded.normal, whole.normal) << "samples " << samples << " bands " << bandRows;
          EXPECT_EQ(banded.lit, whole.lit) << "samples " << samples << " bands " << bandRows;
        }
      }
}

TEST(Relief, TheHeightOfA16BitMapDoesNotBand) {
  // Quantised once from the double values: every float height rounds to
  // the 16-bit sample of the same drawing.
  const Drawn f = draw(dents, QXE_SAMPLES_FLOAT), s = draw(dents, QXE_SAMPLES_UINT16);
  const std::vector<float> h = floats(f.height);
  std::vector<uint16_t> q(h.size());
  std::memcpy(q.data(), s.height.data(), s.height.size());
  size_t levels = 0;
  for (size_t i = 0; i < h.size(); ++i) {
    EXPECT_LE(std::fabs(h[i] * 65535.0 - q[i]), 0.51) << i;
    if (i > 0 && q[i] != q[i - 1]) ++levels;
  }
  EXPECT_GT(levels, h.size() / 4) << "neighbouring pixels should mostly differ";
}

TEST(Relief, TheDefaultStyleChangesNoByte) {
  for (int16_t samples : {QXE_SAMPLES_UINT8, QXE_SAMPLES_UINT16, QXE_SAMPLES_FLOAT}) {
    const Drawn plain = draw(bumps, samples);
    const Drawn styled = draw(bumps, samples, 0, {1.0, QXE_NORMALS_OPENGL, true});
    EXPECT_EQ(styled.normal, plain.normal);
    EXPECT_EQ(styled.height, plain.height);
    EXPECT_EQ(styled.lit, plain.lit);
  }
}

TEST(Relief, DirectXFlipsTheNormalsY) {
  const Drawn gl = draw(dents, QXE_SAMPLES_FLOAT);
  const Drawn dx = draw(dents, QXE_SAMPLES_FLOAT, 0, {1.0, QXE_NORMALS_DIRECTX, true});
  const std::vector<float> a = floats(gl.normal), b = floats(dx.normal);
  int flipped = 0;
  for (size_t i = 0; i < a.size(); i += 3) {
    EXPECT_EQ(b[i], a[i]);
    EXPECT_EQ(b[i + 1], -a[i + 1]);
    EXPECT_EQ(b[i + 2], a[i + 2]);
    flipped += a[i + 1] != 0.0f;
  }
  EXPECT_GT(flipped, kW * kH / 2);
  EXPECT_EQ(dx.height, gl.height);
  EXPECT_EQ(dx.lit, gl.lit);
  // In 8 bits green is 255 less the OpenGL byte, within the rounding.
  const Drawn gl8 = draw(dents, QXE_SAMPLES_UINT8);
  const Drawn dx8 = draw(dents, QXE_SAMPLES_UINT8, 0, {1.0, QXE_NORMALS_DIRECTX, true});
  for (size_t i = 0; i < gl8.normal.size(); i += 3) {
    EXPECT_EQ(dx8.normal[i], gl8.normal[i]);
    EXPECT_NEAR(dx8.normal[i + 1], 255 - gl8.normal[i + 1], 1);
  }
}

TEST(Relief, TheStrengthScalesTheSlopesAndTheReliefAlike) {
  const Drawn one = draw(dents, QXE_SAMPLES_FLOAT);
  for (double k : {0.5, 4.0}) {
    const Drawn scaled = draw(dents, QXE_SAMPLES_FLOAT, 0, {k, QXE_NORMALS_OPENGL, true});
    const std::vector<float> a = floats(one.normal), b = floats(scaled.normal);
    for (size_t i = 0; i < a.size(); i += 3) {
      EXPECT_NEAR(b[i] / b[i + 2], k * a[i] / a[i + 2], 1e-5) << k;
      EXPECT_NEAR(b[i + 1] / b[i + 2], k * a[i + 1] / a[i + 2], 1e-5) << k;
    }
    const std::vector<float> h1 = floats(one.height), hk = floats(scaled.height);
    for (size_t i = 0; i < h1.size(); ++i) EXPECT_NEAR(1.0 - hk[i], k * (1.0 - h1[i]), 1e-6) << k;
    // The two stay consistent: the height's normals follow the stronger map.
    const Agreement a1 = agreement(one), ak = agreement(scaled);
    if (k > 1.0) {
      EXPECT_GT(ak.lean, 2.0 * a1.lean);
    } else {
      EXPECT_LT(ak.lean, 0.6 * a1.lean);
    }
    EXPECT_LT(ak.angle, 0.5 * ak.lean) << k;
  }
}

TEST(Relief, BadStylesAreRefusedAndLeaveTheSetting) {
  Texture *t = QX_AllocTexture();
  ASSERT_EQ(QXE_SetNormalMapStyle(t, 3.0, QXE_NORMALS_DIRECTX), QX_OK);
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double k : {0.0, -1.0, 32.001, 1e300, inf, -inf, nan})
    EXPECT_EQ(QXE_SetNormalMapStyle(t, k, QXE_NORMALS_OPENGL), QX_ERR_BAD_RANGE) << k;
  for (int16_t convention : {-1, 2, 77})
    EXPECT_EQ(QXE_SetNormalMapStyle(t, 1.0, convention), QX_ERR_BAD_RANGE) << convention;
  EXPECT_EQ(QXE_GetNormalMapStrength(t), 3.0);
  EXPECT_EQ(QXE_GetNormalMapConvention(t), QXE_NORMALS_DIRECTX);
  EXPECT_EQ(QXE_SetNormalMapStyle(t, QXE_NORMAL_STRENGTH_MAX, QXE_NORMALS_OPENGL), QX_OK);
  EXPECT_EQ(QXE_GetNormalMapStrength(t), 32.0);
  EXPECT_EQ(QXE_SetNormalMapStyle(nullptr, 1.0, QXE_NORMALS_OPENGL), QX_ERR_NO_TEXTURE);
  EXPECT_EQ(QXE_GetNormalMapStrength(nullptr), 1.0);
  EXPECT_EQ(QXE_GetNormalMapConvention(nullptr), QXE_NORMALS_OPENGL);
  QX_FreeTexture(t);
  Texture *fresh = QX_AllocTexture();
  EXPECT_EQ(QXE_GetNormalMapStrength(fresh), 1.0);
  EXPECT_EQ(QXE_GetNormalMapConvention(fresh), QXE_NORMALS_OPENGL);
  QX_FreeTexture(fresh);
}

} // namespace
} // namespace qx
