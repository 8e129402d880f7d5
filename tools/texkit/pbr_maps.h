// The physically based channels among the drawing's maps (map_table.h):
// roughness, metallic and ambient occlusion. The library draws none of them;
// the host works them out from the texture's lighting settings and from the
// height map of the same drawing.
//
// Roughness: the lighting raises the cosine between the normal and the half
// vector to the exponent n = 1 / Roughness (src/render/lighting.cpp). The
// usual match of such a Blinn-Phong exponent to a microfacet distribution,
// alpha = sqrt(2 / (n + 2)), gives the roughness sqrt(alpha) that engines
// take (they square it back to alpha). Roughness 0 is a mirror (0); a
// negative or undefined Roughness draws no highlight at all (1).
//
// Metallic: the lighting's Metallicity, clamped to 0..1.
//
// A recipe's "channels" (channel_sources.h) may give any of the three a
// texture of its own, whose grey replaces the value worked out here.
//
// Ambient occlusion: how far each pixel lies below the blurred height around
// it, at four scales (box blurs of radius side/128, side/64, side/32 and
// side/16, at least 1 pixel, side the picture's shorter one): ao = 1 - the
// mean of max(0, blur - height) over the scales, clamped to 0..1. A tiling
// texture wraps around the picture's edges; any other repeats its edge
// pixels. It needs the whole height map, so it is worked out after the
// drawing, for pictures of at most kMaxAoPixels pixels.
#pragma once

#include "drawing.h"
#include "map_table.h"

#include "qx32100.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qxtex {

class PictureFile;

// The largest picture (width x height) whose ambient occlusion is worked out.
constexpr int64_t kMaxAoPixels = int64_t{8192} * 8192;

// The roughness map's value for the lighting's Roughness (see above).
double pbrRoughness(double lightingRoughness);
// The metallic map's value for the lighting's Metallicity.
double pbrMetallic(double metallicity);

// The texture's settings the channels are made from.
struct SurfaceSettings {
  double roughness = 0.05;  // the lighting's Roughness
  double metallicity = 0.0; // the lighting's Metallicity
  bool tiles = false;       // Tiling is on
};
SurfaceSettings surfaceSettings(QX_Texture *texture);

// The ambient occlusion of a height field of width x height values (rows top
// first), wrapped around the edges or not.
std::vector<float> ambientOcclusion(const std::vector<float> &height, int width, int height_,
                                    bool wrap);

// A value of a data map as a sample of the type (QXE_SAMPLES_*) written at
// `out`: integers clamped to 0..1 and rounded to the nearest step, floats as
// they are. Answers the bytes written.
int sampleOf(double value, int32_t samples, unsigned char *out);

// The host's maps of one drawing: set up with the maps asked for (those the
// library draws are left out), they ask the drawing for the height they need,
// take it band by band or whole, and are then written or filled in.
class HostMaps {
public:
  // Throws a ToolError naming origin when ambient occlusion is asked for a
  // picture larger than kMaxAoPixels, or memory runs out.
  HostMaps(QX_Texture *texture, int width, int height, const std::vector<int> &maps,
           const std::string &origin);
  bool empty() const { return maps_.empty(); }
  // Whether the drawing must draw the height map for them.
  bool needsHeight() const { return needsHeight_; }
  // Takes height rows firstRow .. firstRow + rows - 1 of the drawing, in
  // samples of the type, rowBytes apart.
  void takeHeight(int32_t firstRow, int32_t rows, const void *pixels, int32_t samples,
                  int64_t rowBytes);
  // Works out what needs the whole height; after the last band.
  void finish();
  // Rows firstRow .. firstRow + rows - 1 of map into pixels, in samples of
  // the type, rowBytes apart.
  void fill(int map, int32_t firstRow, int32_t rows, void *pixels, int32_t samples,
            int64_t rowBytes) const;
  // Writes map's picture file band by band (in the samples it takes).
  void write(PictureFile &file) const;

private:
  int width_, height_;
  std::vector<int> maps_;
  bool needsHeight_ = false, wrap_ = false;
  double roughness_ = 0, metallic_ = 0;
  std::vector<float> heights_, ao_;
  std::vector<float> channels_[kMapCount]; // the maps drawn from a channel's texture
  std::string origin_;
};

// A buffer of the whole picture for a map of the table: the library's maps
// go into QXE_Maps, the host's are filled in after the drawing.
struct WholeMap {
  int map = 0;
  void *pixels = nullptr;
  int32_t samples = QXE_SAMPLES_UINT8;
  int64_t rowBytes = 0; // 0: packed
};

// drawWhole (drawing.h) with the maps of every kind, each into its buffer:
// the library's drawn, the host's worked out from the same drawing.
void drawWholeMaps(QX_Texture *texture, QX_PixMap *map, int width, int height, int16_t step,
                   int32_t threads, const DrawHooks &hooks, const std::string &origin,
                   PictureCheck pictures, const std::vector<WholeMap> &maps);

} // namespace qxtex
