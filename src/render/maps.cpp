// Writing the material maps of a sample.

#include "render/maps.h"

#include "frame/kinds.h"
#include "render/prepare.h"
#include "render/relief.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qx {
namespace {

// 0..1, a value that is not a number 0.
inline double unit(double v) {
  return v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0;
}

// The values of one pixel of each map, before the sample type.
struct PixelValues {
  double v[kMapCount][4];
};

// The integer sample of a value: colour values of the lit map as the pixel
// map cuts them, all else rounded; normals from -1..1.
template <typename T, int kMax> T integerSample(int map, int channel, double v) {
  if (map == kMapNormal) v = (v + 1.0) * 0.5;
  if (map == kMapLit && channel < 3 && kMax == 255) return static_cast<T>(channelToByte(v));
  return static_cast<T>(std::floor(unit(v) * kMax + 0.5));
}

// The pixel of one map in its sample type, written to `out` (room for four
// values of four bytes); answers its size in bytes.
template <typename T> int64_t encodePixel(int map, const double *v, unsigned char *out) {
  T p[4];
  for (int c = 0; c < kMapChannels[map]; ++c) {
    if constexpr (sizeof(T) == 1)
      p[c] = integerSample<T, 255>(map, c, v[c]);
    else if constexpr (sizeof(T) == 2)
      p[c] = integerSample<T, 65535>(map, c, v[c]);
    else
      p[c] = static_cast<T>(v[c]);
  }
  const int64_t bytes = int64_t{kMapChannels[map]} * static_cast<int64_t>(sizeof(T));
  std::memcpy(out, p, static_cast<size_t>(bytes));
  return bytes;
}

// The normal in the style: at strength 1 the unit normal as it is.
Point3 styledNormal(const Point3 &n, const NormalStyle &style) {
  Point3 v = n;
  if (style.strength != 1.0) {
    const double k = style.strength;
    const double x = k * n.x, y = k * n.y, length = std::sqrt(x * x + y * y + n.z * n.z);
    if (length > 0.0 && std::isfinite(length)) v = {x / length, y / length, n.z / length};
  }
  // World y grows down the picture; the OpenGL convention's y points up it.
  if (!style.yDown) v.y = -v.y;
  return v;
}

PixelValues valuesOf(const Rgba &lit, const SampleMaps &m, const NormalStyle &style) {
  const double alpha = m.inside ? m.albedo.a : 0.0;
  const Point3 n = styledNormal(m.normal, style);
  return {{{lit.r, lit.g, lit.b, alpha},
           {m.albedo.r, m.albedo.g, m.albedo.b, m.albedo.a},
           {alpha, 0.0, 0.0, 0.0},
           {n.x, n.y, n.z, 0.0},
           {m.inside ? m.height : 0.0, 0.0, 0.0, 0.0}}};
}

// Encodes one pixel of map m in the plane's sample type into `pixel`;
// answers its size in bytes.
int64_t encodeFor(const MapPlane &plane, int m, const double *v, unsigned char *pixel) {
  return plane.samples == kSamplesUint8    ? encodePixel<uint8_t>(m, v, pixel)
         : plane.samples == kSamplesUint16 ? encodePixel<uint16_t>(m, v, pixel)
                                           : encodePixel<float>(m, v, pixel);
}

} // namespace

int sampleBytes(int16_t samples) {
  switch (samples) {
  case kSamplesUint8:
    return 1;
  case kSamplesUint16:
    return 2;
  case kSamplesFloat:
    return 4;
  default:
    return 0;
  }
}

double surfaceHeight(const Texture *texture, const SampleState &s, double z0) {
  double h = 1.0;
  if (s.bevelSize > 0) h = unit(1.0 - (z0 - s.shadingPoint.z) / (s.bevelSize * s.stepX));
  const RenderState *state = s.renderState;
  if (state && state->bumpPicture && texture->bump.kind == kBumpMap) {
    // The picture has one extra pixel on every side of the drawing.
    double r, g, b;
    getPixel(state->bumpPicture, s.column + 1, s.row - state->stripTop + 1, &r, &g, &b);
    h = h * ((r + g + b) * 0.3333333333333333);
  }
  return h;
}

void writeMaps(const MapTarget &target, int32_t step, int32_t column, int32_t row, int32_t height,
               const Rgba &lit, const SampleMaps &maps) {
  const PixelValues values = valuesOf(lit, maps, target.style);
  const int32_t right = std::min(column + step, target.width);
  const int32_t bottom = std::min({row + step, height, target.top + target.rows});
  if (target.relief)
    keepRelief(*target.relief, column, right, std::max(row, target.top), bottom, maps.height,
               maps.normal, maps.geometryNormal, maps.inside);
  for (int m = 0; m < kMapCount; ++m) {
    const MapPlane &plane = target.planes[m];
    if (!plane.pixels) continue;
    // The sample's pixel is encoded once and copied to the block it stands for.
    unsigned char pixel[16];
    const int64_t bytes = encodeFor(plane, m, values.v[m], pixel);
    auto *base = static_cast<unsigned char *>(plane.pixels);
    for (int32_t j = std::max(row, target.top); j < bottom; ++j)
      for (int32_t i = column; i < right; ++i)
        std::memcpy(base + (j - target.top) * plane.rowBytes + i * bytes, pixel,
                    static_cast<size_t>(bytes));
  }
}

void writeReliefHeights(const MapTarget &target, const ReliefField &field) {
  const MapPlane &plane = target.planes[kMapHeight];
  if (!plane.pixels) return;
  auto *base = static_cast<unsigned char *>(plane.pixels);
  const int32_t end = std::min(target.top + target.rows, field.height);
  for (int32_t j = target.top; j < end; ++j)
    for (int32_t i = 0; i < field.width; ++i) {
      const size_t at = static_cast<size_t>(j) * static_cast<size_t>(field.width) + i;
      const double v[4] = {field.inside[at] ? field.base[at] : 0.0, 0.0, 0.0, 0.0};
      unsigned char pixel[16];
      const int64_t bytes = encodeFor(plane, kMapHeight, v, pixel);
      std::memcpy(base + (j - target.top) * plane.rowBytes + i * bytes, pixel,
                  static_cast<size_t>(bytes));
    }
}

} // namespace qx
