/*
 * Works out roughness, metallic and ambient occlusion and writes them in the sample format asked
 * for. Roughness and metallic are single values taken from the lighting, unless the recipe gives
 * the channel its own texture, which is then drawn whole. Ambient occlusion needs the complete
 * height map: takeHeight collects it band by band, finish turns it into the map, and only then can
 * fill or write hand it out. drawWholeMaps runs this sequence in one call around the library's own
 * drawing.
 */
#include "pbr_maps.h"

#include "channel_sources.h"
#include "errors.h"
#include "picture_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace qxtex {
namespace {

double unit(double v) {
  // Written as a negated comparison so that NaN gives 0 too.
  if (!(v > 0.0)) return 0.0;
  return v < 1.0 ? v : 1.0;
}

int64_t bytesPerSample(int32_t samples) {
  return samples == QXE_SAMPLES_UINT8 ? 1 : samples == QXE_SAMPLES_UINT16 ? 2 : 4;
}

// The index of x + k within 0 .. n - 1, wrapped around or clamped.
int edgeIndex(int64_t i, int n, bool wrap) {
  // For n = 8, index -1 becomes 7 when wrapped and 0 when clamped. The remainder of a negative
  // number is negative in C++, hence the added n.
  if (wrap) {
    i %= n;
    return static_cast<int>(i < 0 ? i + n : i);
  }
  return static_cast<int>(std::clamp<int64_t>(i, 0, n - 1));
}

// A box blur of radius r along one line of n values, `stride` apart: a
// running sum of the 2r + 1 values around each one.
void blurLine(const float *in, float *out, int n, int64_t stride, int r, bool wrap) {
  // Each step adds the value entering the window and subtracts the one leaving it, so the cost
  // does not grow with r. For 1, 2, 3, 4 clamped with r = 1 the first sum is 1 + 1 + 2 = 4, and
  // the next 4 + 3 - 1 = 6, a mean of 2. in and out must be different buffers, as values already
  // passed are read again.
  double sum = 0.0;
  for (int k = -r; k <= r; ++k) sum += in[edgeIndex(k, n, wrap) * stride];
  const double scale = 1.0 / (2 * r + 1);
  for (int x = 0; x < n; ++x) {
    out[x * stride] = static_cast<float>(sum * scale);
    sum += in[edgeIndex(int64_t{x} + r + 1, n, wrap) * stride];
    sum -= in[edgeIndex(int64_t{x} - r, n, wrap) * stride];
  }
}

} // namespace

double pbrRoughness(double lightingRoughness) {
  // No highlight at all (the lighting's pow answers more than 1, which it
  // drops): as rough as can be.
  if (!(lightingRoughness >= 0.0)) return 1.0;
  if (lightingRoughness == 0.0) return 0.0; // an exponent without end: a mirror
  // The highlight's exponent n is the reciprocal of the lighting's roughness. It is turned into a
  // microfacet alpha, whose square root is the roughness stored: 0.5 gives n = 2, alpha = 0.707
  // and a result of 0.841.
  const double n = 1.0 / lightingRoughness;
  const double alpha = std::sqrt(2.0 / (n + 2.0));
  return unit(std::sqrt(alpha));
}

double pbrMetallic(double metallicity) {
  return unit(metallicity);
}

// QX_GetAttr answers -1 when it has read a value; with any other answer the setting keeps its
// initial value.
SurfaceSettings surfaceSettings(QX_Texture *texture) {
  SurfaceSettings s;
  double value = 0.0;
  if (QX_GetAttr(texture, QX_SCOPE_LIGHTS, 0, QX_ATTR_ROUGHNESS, &value) == -1) s.roughness = value;
  if (QX_GetAttr(texture, QX_SCOPE_LIGHTS, 0, QX_ATTR_METALLICITY, &value) == -1)
    s.metallicity = value;
  if (QX_GetAttr(texture, QX_SCOPE_GLOBAL, 0, QX_ATTR_TILING, &value) == -1) s.tiles = value == 1.0;
  // A periodic tile repeats over the picture whatever the stored Tiling says.
  if (QXE_GetPeriodicTile(texture) == 1) s.tiles = true;
  return s;
}

// Compares each height with its blurred surroundings at several radii. Where the surroundings are
// higher, the difference counts as occlusion, and the result is 1 less the mean over the radii. A
// pit at 0.2 whose surroundings average 0.5 at every radius gets 0.7; a flat area or a peak stays
// at 1.
std::vector<float> ambientOcclusion(const std::vector<float> &height, int width, int height_,
                                    bool wrap) {
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height_);
  std::vector<float> occluded(count, 0.0f), across(count), blurred(count);
  const int side = std::min(width, height_);
  std::vector<int> radii;
  for (int divisor : {128, 64, 32, 16}) {
    // A shorter side of 1024 gives radii 8, 16, 32 and 64. A side of 64 gives 1, 1, 2 and 4, and
    // the repeated 1 is dropped so that it does not count twice. The radii do not decrease, so
    // comparing with the last one is enough.
    const int r = std::max(1, static_cast<int>(std::lround(side / static_cast<double>(divisor))));
    if (radii.empty() || radii.back() != r) radii.push_back(r);
  }
  for (int r : radii) {
    for (int y = 0; y < height_; ++y) {
      const size_t row = static_cast<size_t>(y) * width;
      blurLine(&height[row], &across[row], width, 1, r, wrap);
    }
    // The square blur is done as two line blurs, first along the rows into across, then down the
    // columns with a stride of one row.
    for (int x = 0; x < width; ++x) blurLine(&across[x], &blurred[x], height_, width, r, wrap);
    for (size_t i = 0; i < count; ++i) {
      const float below = blurred[i] - height[i];
      if (below > 0.0f) occluded[i] += below;
    }
  }
  const float scale = 1.0f / static_cast<float>(radii.size());
  for (size_t i = 0; i < count; ++i)
    occluded[i] = static_cast<float>(unit(1.0 - static_cast<double>(occluded[i] * scale)));
  return occluded;
}

// Writes one value and returns its size in bytes, by which callers advance. Integer samples are
// clamped and rounded to nearest, so 0.5 becomes 128 in 8 bits and 32768 in 16; floats are stored
// without clamping. memcpy is used because out need not be aligned.
int sampleOf(double value, int32_t samples, unsigned char *out) {
  if (samples == QXE_SAMPLES_UINT8) {
    *out = static_cast<unsigned char>(std::floor(unit(value) * 255 + 0.5));
    return 1;
  }
  if (samples == QXE_SAMPLES_UINT16) {
    const auto v = static_cast<uint16_t>(std::floor(unit(value) * 65535 + 0.5));
    std::memcpy(out, &v, 2);
    return 2;
  }
  const auto f = static_cast<float>(value);
  std::memcpy(out, &f, 4);
  return 4;
}

HostMaps::HostMaps(QX_Texture *texture, int width, int height, const std::vector<int> &maps,
                   const std::string &origin)
    : width_(width), height_(height), origin_(origin) {
  // Library maps in the list are skipped, so callers may pass everything they draw.
  for (int m : maps)
    if (!drawnByLibrary(m) && m < kMapCount) maps_.push_back(m);
  const SurfaceSettings settings = surfaceSettings(texture);
  roughness_ = pbrRoughness(settings.roughness);
  metallic_ = pbrMetallic(settings.metallicity);
  wrap_ = settings.tiles;
  // A channel given its own texture by the recipe is drawn from it.
  for (int m : maps_) {
    if (!hasChannelSource(texture, m)) continue;
    // The product is taken in 64 bits, as a large width times height would overflow int.
    if (int64_t{width} * height > kMaxAoPixels)
      fail(origin, std::string("the ") + channelName(m) +
                       " map of a channel's texture is drawn whole, for pictures of at most " +
                       std::to_string(kMaxAoPixels) + " pixels (8192x8192): draw it smaller");
    channels_[m] = drawChannel(texture, m, width, height, origin);
  }
  // The height is needed only when ao is asked for and has no texture of its own; otherwise
  // takeHeight and finish do nothing.
  needsHeight_ =
      std::find(maps_.begin(), maps_.end(), kMapAo) != maps_.end() && channels_[kMapAo].empty();
  if (!needsHeight_) return;
  if (int64_t{width} * height > kMaxAoPixels)
    fail(origin, "the ao map is worked out from the whole height map, for pictures of at most " +
                     std::to_string(kMaxAoPixels) + " pixels (8192x8192); this one has " +
                     std::to_string(int64_t{width} * height) + ": draw it smaller");
  try {
    heights_.assign(static_cast<size_t>(width) * height, 0.0f);
  } catch (const std::bad_alloc &) {
    fail(origin, "out of memory for the height the ao map is worked out from");
  }
}

// Converts a band to floats and stores it at its own rows, so bands may come in any order. Rows
// below the picture are ignored, and rows that are not delivered stay 0. All bands must arrive
// before finish, which releases the buffer they go to.
void HostMaps::takeHeight(int32_t firstRow, int32_t rows, const void *pixels, int32_t samples,
                          int64_t rowBytes) {
  if (!needsHeight_) return;
  const auto *bytes = static_cast<const unsigned char *>(pixels);
  for (int32_t y = 0; y < rows && firstRow + y < height_; ++y) {
    const unsigned char *row = bytes + y * rowBytes;
    float *out = &heights_[static_cast<size_t>(firstRow + y) * width_];
    for (int x = 0; x < width_; ++x) {
      if (samples == QXE_SAMPLES_UINT8) {
        out[x] = row[x] / 255.0f;
      } else if (samples == QXE_SAMPLES_UINT16) {
        uint16_t v;
        std::memcpy(&v, row + 2 * x, 2);
        out[x] = v / 65535.0f;
      } else {
        std::memcpy(&out[x], row + 4 * x, 4);
      }
    }
  }
}

void HostMaps::finish() {
  if (!needsHeight_) return;
  try {
    ao_ = ambientOcclusion(heights_, width_, height_, wrap_);
  } catch (const std::bad_alloc &) {
    fail(origin_, "out of memory while working out the ao map");
  }
  // Swapping with an empty vector gives the memory back, which clear would not do.
  std::vector<float>().swap(heights_);
}

// pixels points at the band's first row, while firstRow selects the row of the whole map. A
// channel's own texture comes before the worked out ao and the constant values.
void HostMaps::fill(int map, int32_t firstRow, int32_t rows, void *pixels, int32_t samples,
                    int64_t rowBytes) const {
  auto *bytes = static_cast<unsigned char *>(pixels);
  for (int32_t y = 0; y < rows; ++y) {
    unsigned char *out = bytes + y * rowBytes;
    if (!channels_[map].empty()) {
      const float *row = &channels_[map][static_cast<size_t>(firstRow + y) * width_];
      for (int x = 0; x < width_; ++x) out += sampleOf(row[x], samples, out);
    } else if (map == kMapAo) {
      if (ao_.empty()) fail(origin_, "internal error: the ao map is not worked out");
      const float *row = &ao_[static_cast<size_t>(firstRow + y) * width_];
      for (int x = 0; x < width_; ++x) out += sampleOf(row[x], samples, out);
    } else {
      const double value = map == kMapRoughness ? roughness_ : metallic_;
      unsigned char sample[4];
      // The value is the same for the whole map, so it is converted once per row and its bytes are
      // copied to each pixel.
      const int size = sampleOf(value, samples, sample);
      for (int x = 0; x < width_; ++x, out += size) std::memcpy(out, sample, size);
    }
  }
}

void HostMaps::write(PictureFile &file) const {
  const int map = file.map();
  const int32_t samples = file.bandSamples();
  const int64_t rowBytes = width_ * bytesPerSample(samples);
  constexpr int32_t kBandRows = 64;
  std::vector<unsigned char> buffer(static_cast<size_t>(rowBytes) * kBandRows);
  MapBand band;
  band.pixels[map] = buffer.data();
  band.rowBytes[map] = rowBytes;
  // One buffer is refilled for each band; a picture of 100 rows goes out as bands of 64 and 36.
  for (int32_t top = 0; top < height_; top += kBandRows) {
    band.firstRow = top;
    band.rows = std::min(kBandRows, height_ - top);
    fill(map, top, band.rows, buffer.data(), samples, rowBytes);
    file.writeBand(band);
  }
}

void drawWholeMaps(QX_Texture *texture, QX_PixMap *map, int width, int height, int16_t step,
                   int32_t threads, const DrawHooks &hooks, const std::string &origin,
                   PictureCheck pictures, const std::vector<WholeMap> &maps) {
  std::vector<int> names;
  QXE_Maps drawn{};
  for (const WholeMap &m : maps) {
    names.push_back(m.map);
    if (drawnByLibrary(m.map)) drawn.buffers[m.map] = {m.pixels, m.samples, 0, m.rowBytes};
  }
  HostMaps host(texture, width, height, names, origin);
  std::vector<float> heights;
  // A height map the caller asked for is used for the ao as well, in the caller's sample format.
  // Only without one is a float buffer of its own added to the drawing.
  if (host.needsHeight() && !drawn.buffers[QXE_MAP_HEIGHT].pixels) {
    try {
      heights.resize(static_cast<size_t>(width) * height);
    } catch (const std::bad_alloc &) {
      fail(origin, "out of memory for the height the ao map is worked out from");
    }
    drawn.buffers[QXE_MAP_HEIGHT] = {heights.data(), QXE_SAMPLES_FLOAT, 0, 0};
  }
  drawWhole(texture, map, step, threads, hooks, origin, pictures, &drawn);
  if (host.empty()) return;
  // The height buffer is filled by drawWhole, so the ao can be worked out only after it.
  if (host.needsHeight()) {
    const QXE_MapBuffer &h = drawn.buffers[QXE_MAP_HEIGHT];
    const int64_t rowBytes = h.rowBytes ? h.rowBytes : width * bytesPerSample(h.samples);
    host.takeHeight(0, height, h.pixels, h.samples, rowBytes);
    host.finish();
  }
  for (const WholeMap &m : maps) {
    if (drawnByLibrary(m.map)) continue;
    // A row size of 0 stands for rows without padding. The host's maps have one channel, so that
    // is width times the sample size.
    const int64_t rowBytes = m.rowBytes ? m.rowBytes : width * bytesPerSample(m.samples);
    host.fill(m.map, 0, height, m.pixels, m.samples, rowBytes);
  }
}

} // namespace qxtex
