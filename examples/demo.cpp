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

constexpr int16_t kSide = 256;

// Attribute ids and scopes of the public attribute interface.
enum : int16_t {
  kAttrRotationZ = 6,
  kAttrScaleX = 9,
  kAttrTurbulence = 16,
  kAttrColorKind = 19,
  kAttrTransferMode = 20,
  kAttrBumpKind = 37,
  kAttrAmplitude = 38,
  kAttrFrequency = 39,
  kAttrRoughness = 41,
  kAttrMetallicity = 44,
  kAttrLightState = 45,
  kAttrBevelWidth = 59,
  kAttrGeometryType = 60,
  kAttrMagnification = 62,
  kAttrWashType = 63,
};
constexpr int16_t kBumpScope = -1, kTextureScope = -2, kLightScope = -3;

void setShort(QX_Texture *t, int16_t scope, int16_t id, int16_t value) {
  QX_SetAttr(t, scope, 0, id, &value);
}
void setDouble(QX_Texture *t, int16_t scope, int16_t id, double value, int16_t sub = 0) {
  QX_SetAttr(t, scope, sub, id, &value);
}
void light(QX_Texture *t, int16_t number, bool on) {
  setDouble(t, kLightScope, kAttrLightState, on ? 1.0 : 0.0, number);
}

// Colour layer `index` (made if needed) of a kind, composited by a transfer
// mode, over a colour map from one colour to another.
void layer(QX_Texture *t, int16_t index, int16_t kind, int16_t mode, QX_Rgba from, QX_Rgba to) {
  while (QX_CountColorLayers(t) <= index) QX_AddColorLayer(t);
  setShort(t, index, kAttrColorKind, kind);
  setShort(t, index, kAttrTransferMode, mode);
  QX_ModifyPin(t, index, 0, nullptr, &from, &from);
  QX_ModifyPin(t, index, 1, nullptr, &to, &to);
}

// Shader kinds, transfer modes and geometry types used below.
enum : int16_t { kClouds = 2, kMarble = 3, kWood = 4, kCheckers = 5, kSpots = 6, kAgate = 7 };
enum : int16_t { kGranite = 8, kWash = 9, kCells = 21 };
enum : int16_t { kReplace = 0, kBlend50 = 2, kAdd = 4, kAddOffset = 8, kMultiply = 10 };
enum : int16_t { kWaves = 1, kWrinkles = 3, kBumps = 4, kDents = 5 };
enum : int16_t { kBevel = 1, kRounded = 2, kSideWalls = 3, kFrame = 4 };

void marble(QX_Texture *t) {
  layer(t, 0, kMarble, kReplace, {0.25, 0.05, 0.08, 1}, {0.96, 0.92, 0.85, 1});
  setDouble(t, 0, kAttrTurbulence, 0.8);
  setShort(t, kBumpScope, kAttrBumpKind, kBumps);
  setDouble(t, kBumpScope, kAttrAmplitude, 0.2);
  setShort(t, kTextureScope, kAttrGeometryType, kBevel);
  setDouble(t, kTextureScope, kAttrBevelWidth, 0.12);
}

void wood(QX_Texture *t) {
  layer(t, 0, kSpots, kMultiply, {0.7, 0.7, 0.7, 1}, {1, 1, 1, 1});
  layer(t, 1, kWood, kReplace, {0.42, 0.22, 0.08, 1}, {0.82, 0.6, 0.34, 1});
  setDouble(t, 1, kAttrRotationZ, 25.0);
  setDouble(t, 1, kAttrScaleX, 3.0);
  setShort(t, kBumpScope, kAttrBumpKind, kWrinkles);
  setDouble(t, kBumpScope, kAttrAmplitude, 0.15);
  light(t, 2, true);
  setDouble(t, kLightScope, kAttrRoughness, 0.1);
  setShort(t, kTextureScope, kAttrGeometryType, kRounded);
  setDouble(t, kTextureScope, kAttrBevelWidth, 0.2);
}

void sky(QX_Texture *t) {
  layer(t, 0, kClouds, kAdd, {0, 0, 0, 1}, {0.9, 0.9, 0.9, 1});
  setDouble(t, 0, kAttrMagnification, 2.0);
  layer(t, 1, kWash, kReplace, {0.1, 0.25, 0.7, 1}, {0.55, 0.75, 1, 1});
  setShort(t, 1, kAttrWashType, 1);
  setShort(t, kBumpScope, kAttrBumpKind, kWaves);
  setDouble(t, kBumpScope, kAttrAmplitude, 0.1);
  setDouble(t, kBumpScope, kAttrFrequency, 4.0);
}

void stone(QX_Texture *t) {
  layer(t, 0, kGranite, kAddOffset, {0.35, 0.35, 0.35, 1}, {0.65, 0.6, 0.6, 1});
  layer(t, 1, kAgate, kReplace, {0.3, 0.35, 0.3, 1}, {0.8, 0.75, 0.6, 1});
  setShort(t, kBumpScope, kAttrBumpKind, kDents);
  setDouble(t, kBumpScope, kAttrAmplitude, 0.3);
  light(t, 3, true);
  setDouble(t, kLightScope, kAttrMetallicity, 0.4);
  setShort(t, kTextureScope, kAttrGeometryType, kFrame);
  setDouble(t, kTextureScope, kAttrBevelWidth, 0.3);
}

void tiles(QX_Texture *t) {
  layer(t, 0, kCheckers, kBlend50, {0.1, 0.1, 0.1, 1}, {0.9, 0.85, 0.7, 1});
  layer(t, 1, kCells, kReplace, {0.05, 0.3, 0.35, 1}, {0.7, 0.95, 0.9, 1});
  setShort(t, kBumpScope, kAttrBumpKind, kBumps);
  setDouble(t, kBumpScope, kAttrAmplitude, 0.25);
  light(t, 2, true);
  setShort(t, kTextureScope, kAttrGeometryType, kSideWalls);
  setDouble(t, kTextureScope, kAttrBevelWidth, 0.1);
}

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
  const uint32_t rowBytes = (static_cast<uint32_t>(width) * 24 + 31) / 32 * 4;
  const uint32_t dibSize = 40 + rowBytes * static_cast<uint32_t>(height);
  const uint32_t fields[3] = {14 + dibSize, 0, 14 + 40}; // file size, reserved, bits offset
  unsigned char header[14] = {'B', 'M'};
  for (int f = 0; f < 3; ++f)
    for (int i = 0; i < 4; ++i)
      header[2 + 4 * f + i] = static_cast<unsigned char>(fields[f] >> (8 * i));
  std::FILE *file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = std::fwrite(header, 1, sizeof header, file) == sizeof header &&
            std::fwrite(dib, 1, dibSize, file) == dibSize;
  return std::fclose(file) == 0 && ok;
}

} // namespace

int main(int argc, char **argv) {
  std::printf("qx32100 %d.%d.%d\n", QX_VERSION_MAJOR, QX_VERSION_MINOR, QX_VERSION_PATCH);
  int16_t status = QX_InitLibrary();
  std::printf("QX_InitLibrary answered %d\n", status);
  if (status != 0) return 1;

  const std::filesystem::path dir = argc > 1 ? argv[1] : "demo";
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  int failures = 0;
  for (const Demo &demo : kDemos) {
    QX_Texture *texture = QX_AllocTexture();
    QX_PixMap *map = QX_AllocPixMap(kSide, kSide);
    if (!texture || !map) return 1;
    demo.build(texture);
    QX_RenderPrepare(texture, map);
    QX_DrawTexture(texture, map, 1, kSide, nullptr);
    QX_RenderCleanup(texture);
    const std::filesystem::path path = dir / (std::string(demo.name) + ".bmp");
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
