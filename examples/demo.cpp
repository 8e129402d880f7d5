// The demo host: starts the library, then renders a handful of textures (several
// colour shaders, bump shaders, lights and surface geometries) and writes each
// as a BMP file. It uses the public C interface only, as any host would.
//
// usage: qx_demo [output directory]   (default: demo)

#include "qx32100.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Builds each texture of a fixed table, draws it into a square pixel map and saves the map's
// bitmap to disk. Each table entry carries a function that sets up a newly allocated texture
// through small attribute helpers; main then prepares, draws, cleans up and writes, and frees both
// objects before the next entry. Textures share no state, so entries can be added or reordered
// freely. A picture that cannot be written is counted and turns the exit status to 1, but the rest
// are still drawn.
constexpr int16_t kSide = 256;

// The library gets only an untyped address, so the caller must pick the helper whose width fits
// the attribute: this one for 16-bit values, setDouble for doubles.
void setShort(QX_Texture *t, int16_t scope, int16_t id, int16_t value, int16_t sub = 0) {
  QX_SetAttr(t, scope, sub, id, &value);
}
void setDouble(QX_Texture *t, int16_t scope, int16_t id, double value, int16_t sub = 0) {
  QX_SetAttr(t, scope, sub, id, &value);
}
// A light's State is set as a 16-bit value (QXE_GetAttrInfo says how each
// attribute moves), though it reads back as a double.
void light(QX_Texture *t, int16_t number, bool on) {
  setShort(t, QX_SCOPE_LIGHTS, QX_ATTR_LIGHT_STATE, on ? QX_LIGHT_ON : QX_LIGHT_OFF, number);
}

// Colour layer `index` (made if needed) of a kind, composited by a transfer
// mode, over a colour map from one colour to another.
void layer(QX_Texture *t, int16_t index, int16_t kind, int16_t mode, QX_Rgba from, QX_Rgba to) {
  while (QX_CountColorLayers(t) <= index) QX_AddColorLayer(t);
  // A new texture starts with one layer, so index 0 adds none in the loop above and index 1 adds
  // one.
  setShort(t, index, QX_ATTR_COLOR_KIND, kind);
  setShort(t, index, QX_ATTR_TRANSFER_MODE, mode);
  // Pins 0 and 1 are the two ends of the colour map. Each takes two colours, and both are given
  // the same one here.
  QX_ModifyPin(t, index, 0, nullptr, &from, &from);
  QX_ModifyPin(t, index, 1, nullptr, &to, &to);
}

void marble(QX_Texture *t) {
  layer(t, 0, QX_COLOR_KIND_MARBLE, QX_TRANSFER_REPLACE, {0.25, 0.05, 0.08, 1},
        {0.96, 0.92, 0.85, 1});
  setDouble(t, 0, QX_ATTR_TURBULENCE, 0.8);
  setShort(t, QX_SCOPE_BUMP, QX_ATTR_BUMP_KIND, QX_BUMP_KIND_BUMPS);
  setDouble(t, QX_SCOPE_BUMP, QX_ATTR_AMPLITUDE, 0.2);
  setShort(t, QX_SCOPE_GLOBAL, QX_ATTR_GEOMETRY, QX_GEOMETRY_BEVEL);
  setDouble(t, QX_SCOPE_GLOBAL, QX_ATTR_BEVEL_WIDTH, 0.12);
}

void wood(QX_Texture *t) {
  // Layer 0 lies on top of layer 1. Multiplying by 0.7 to 1 only darkens the wood: a red of 0.42
  // falls to 0.294 at the darkest.
  layer(t, 0, QX_COLOR_KIND_SPOTS, QX_TRANSFER_MULTIPLY, {0.7, 0.7, 0.7, 1}, {1, 1, 1, 1});
  layer(t, 1, QX_COLOR_KIND_WOOD, QX_TRANSFER_REPLACE, {0.42, 0.22, 0.08, 1}, {0.82, 0.6, 0.34, 1});
  setDouble(t, 1, QX_ATTR_ROTATION_Z, 25.0);
  setDouble(t, 1, QX_ATTR_SCALE_X, 3.0);
  setShort(t, QX_SCOPE_BUMP, QX_ATTR_BUMP_KIND, QX_BUMP_KIND_WRINKLES);
  setDouble(t, QX_SCOPE_BUMP, QX_ATTR_AMPLITUDE, 0.15);
  // Light 1 is on by default, so this makes two.
  light(t, 2, true);
  // The sub index stays 0 here, while single lights are numbered from 1.
  setDouble(t, QX_SCOPE_LIGHTS, QX_ATTR_ROUGHNESS, 0.1);
  setShort(t, QX_SCOPE_GLOBAL, QX_ATTR_GEOMETRY, QX_GEOMETRY_ROUNDED);
  setDouble(t, QX_SCOPE_GLOBAL, QX_ATTR_BEVEL_WIDTH, 0.2);
}

void sky(QX_Texture *t) {
  // The black end of the map adds nothing, so there the wash below shows unchanged.
  layer(t, 0, QX_COLOR_KIND_CLOUDS, QX_TRANSFER_ADD, {0, 0, 0, 1}, {0.9, 0.9, 0.9, 1});
  setDouble(t, 0, QX_ATTR_MAGNIFICATION, 2.0);
  layer(t, 1, QX_COLOR_KIND_GRADIENT_WASH, QX_TRANSFER_REPLACE, {0.1, 0.25, 0.7, 1},
        {0.55, 0.75, 1, 1});
  setShort(t, 1, QX_ATTR_WASH_TYPE, QX_WASH_LEFT);
  setShort(t, QX_SCOPE_BUMP, QX_ATTR_BUMP_KIND, QX_BUMP_KIND_WAVES);
  setDouble(t, QX_SCOPE_BUMP, QX_ATTR_AMPLITUDE, 0.1);
  setDouble(t, QX_SCOPE_BUMP, QX_ATTR_FREQUENCY, 4.0);
}

void stone(QX_Texture *t) {
  layer(t, 0, QX_COLOR_KIND_GRANITE, QX_TRANSFER_ADD_OFFSET, {0.35, 0.35, 0.35, 1},
        {0.65, 0.6, 0.6, 1});
  layer(t, 1, QX_COLOR_KIND_AGATE, QX_TRANSFER_REPLACE, {0.3, 0.35, 0.3, 1}, {0.8, 0.75, 0.6, 1});
  setShort(t, QX_SCOPE_BUMP, QX_ATTR_BUMP_KIND, QX_BUMP_KIND_DENTS);
  setDouble(t, QX_SCOPE_BUMP, QX_ATTR_AMPLITUDE, 0.3);
  light(t, 3, true);
  setDouble(t, QX_SCOPE_LIGHTS, QX_ATTR_METALLICITY, 0.4);
  setShort(t, QX_SCOPE_GLOBAL, QX_ATTR_GEOMETRY, QX_GEOMETRY_FRAME);
  setDouble(t, QX_SCOPE_GLOBAL, QX_ATTR_BEVEL_WIDTH, 0.3);
}

void tiles(QX_Texture *t) {
  layer(t, 0, QX_COLOR_KIND_CHECKERS, QX_TRANSFER_BLEND_50, {0.1, 0.1, 0.1, 1},
        {0.9, 0.85, 0.7, 1});
  layer(t, 1, QX_COLOR_KIND_CELLULAR, QX_TRANSFER_REPLACE, {0.05, 0.3, 0.35, 1},
        {0.7, 0.95, 0.9, 1});
  setShort(t, QX_SCOPE_BUMP, QX_ATTR_BUMP_KIND, QX_BUMP_KIND_BUMPS);
  setDouble(t, QX_SCOPE_BUMP, QX_ATTR_AMPLITUDE, 0.25);
  light(t, 2, true);
  setShort(t, QX_SCOPE_GLOBAL, QX_ATTR_GEOMETRY, QX_GEOMETRY_SIDE_WALLS);
  setDouble(t, QX_SCOPE_GLOBAL, QX_ATTR_BEVEL_WIDTH, 0.1);
}

// name becomes the file name without its extension, what is only printed, and build receives a
// texture still in its default state.
struct Demo {
  const char *name;
  const char *what;
  void (*build)(QX_Texture *);
};
constexpr Demo kDemos[] = {
    {"marble", "Marble, Bumps, bevelled", marble},
    {"wood", "Wood under Spots, Wrinkles, two lights, rounded", wood},
    {"sky", "Clouds over a Gradient Wash, Waves", sky},
    {"stone", "Granite over Agate, Dents, metallic light, framed", stone},
    {"tiles", "Checkers over cells, Bumps, side walls", tiles},
};

// Writes the map's DIB block behind a 14-byte file header.
bool writeBmp(QX_PixMap *map, const std::filesystem::path &path, int16_t width, int16_t height) {
  void *dib = nullptr;
  QX_GetPlatformBuffer(map, &dib);
  if (!dib) return false;
  // Rows are padded to a multiple of 4 bytes, as BMP requires: 5 pixels take 120 bits, which round
  // up to 16 bytes; 256 pixels take exactly 768.
  const uint32_t rowBytes = (static_cast<uint32_t>(width) * 24 + 31) / 32 * 4;
  // The 40 bytes are the info header at the start of the block. At 256 x 256 this gives 40 + 768 *
  // 256 = 196648.
  const uint32_t dibSize = 40 + rowBytes * static_cast<uint32_t>(height);
  const uint32_t fields[3] = {14 + dibSize, 0, 14 + 40}; // file size, reserved, bits offset
  // Filled byte by byte, lowest byte first, so neither struct padding nor the machine's byte order
  // can change the layout.
  unsigned char header[14] = {'B', 'M'};
  for (int f = 0; f < 3; ++f)
    for (int i = 0; i < 4; ++i)
      header[2 + 4 * f + i] = static_cast<unsigned char>(fields[f] >> (8 * i));
  std::FILE *file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = std::fwrite(header, 1, sizeof header, file) == sizeof header &&
            std::fwrite(dib, 1, dibSize, file) == dibSize;
  // fclose comes first so that the file is closed even after a failed write; its own result counts
  // because buffered data may fail only then.
  return std::fclose(file) == 0 && ok;
}

} // namespace

int main(int argc, char **argv) {
  std::printf("qx32100 %d.%d.%d\n", QX_VERSION_MAJOR, QX_VERSION_MINOR, QX_VERSION_PATCH);
  int16_t status = QX_InitLibrary();
  std::printf("QX_InitLibrary answered %d\n", status);
  if (status != 0) return 1;

  const std::filesystem::path dir = argc > 1 ? argv[1] : "demo";
  // With an error code the call does not throw. If the folder cannot be made, opening the files in
  // it fails and is reported for each picture.
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  int failures = 0;
  for (const Demo &demo : kDemos) {
    QX_Texture *texture = QX_AllocTexture();
    QX_PixMap *map = QX_AllocPixMap(kSide, kSide);
    if (!texture || !map) return 1;
    demo.build(texture);
    // Drawing must lie between prepare and cleanup, and prepare comes after build because it works
    // on the finished texture and this map.
    QX_RenderPrepare(texture, map);
    QX_DrawTexture(texture, map, 1, kSide, nullptr);
    QX_RenderCleanup(texture);
    const std::filesystem::path path = dir / (std::string(demo.name) + ".bmp");
    // The pixels belong to the map, not the texture's render state, so they can still be read
    // after cleanup, but not once the map is freed.
    if (writeBmp(map, path, kSide, kSide)) {
      std::printf("wrote %s (%d x %d): %s\n", path.c_str(), kSide, kSide, demo.what);
    } else {
      std::printf("cannot write %s\n", path.c_str());
      ++failures;
    }
    QX_FreePixMap(map);
    QX_FreeTexture(texture);
  }
  return failures ? 1 : 0;
}
