// Doubles from a stored texture may hold any 64-bit pattern. Each hostile
// value (NaNs, infinities, 1e300, the edges of the integer ranges) is put in
// each double field that shading, geometry and lighting read, one at a time,
// and the sample is shaded at ordinary and hostile points: the result must be
// defined (the sanitizer run traps every undefined conversion) and in range
// where the operation promises a range: a colour map's colour for a colour
// shader, a unit normal from a bump shader, a clamped colour from lighting.

#include "colormap/colormap.h"
#include "frame/texture.h"
#include "render/lighting.h"
#include "render/prepare.h"
#include "shading/bump_shaders.h"
#include "shading/noise.h"
#include "shading/shaders.h"
#include "shading/tile_pass.h"
#include "support/matrix.h"
#include "support/vartable.h"

#include "calling_context.h"
#include "qx32100.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

namespace qx {
namespace {

using Limits = std::numeric_limits<double>;

const double kHostile[] = {
    Limits::quiet_NaN(),
    -Limits::quiet_NaN(),
    Limits::signaling_NaN(),
    Limits::infinity(),
    -Limits::infinity(),
    Limits::max(),
    1e300,
    -1e300,
    Limits::denorm_min(),
    2147483648.0,
    -2147483649.0,
    9.2233720368547758e18,
    -32768.0625,
    0.0,
    1.0,
    -1.0,
};

// A field of a record, as its byte offset, and its name for messages.
struct Field {
  const char *name;
  size_t offset;
};

#define QX_LAYER_FIELD(member, k)                                                                  \
  { #member "[" #k "]", offsetof(ColorLayer, member) + (k)*8 }
const Field kLayerFields[] = {
    QX_LAYER_FIELD(foreColor, 0),   QX_LAYER_FIELD(foreColor, 3),
    QX_LAYER_FIELD(backColor, 1),   QX_LAYER_FIELD(rotation, 0),
    QX_LAYER_FIELD(rotation, 1),    QX_LAYER_FIELD(rotation, 2),
    QX_LAYER_FIELD(scale, 0),       QX_LAYER_FIELD(scale, 1),
    QX_LAYER_FIELD(scale, 2),       QX_LAYER_FIELD(translate, 0),
    QX_LAYER_FIELD(translate, 2),   QX_LAYER_FIELD(magnification, 0),
    QX_LAYER_FIELD(turbulence, 0),  QX_LAYER_FIELD(variance, 0),
    QX_LAYER_FIELD(contrast, 0),    QX_LAYER_FIELD(extraParams, 0),
    QX_LAYER_FIELD(extraParams, 1), QX_LAYER_FIELD(extraParams, 2),
    QX_LAYER_FIELD(userValues, 0),  QX_LAYER_FIELD(userValues, 1),
    QX_LAYER_FIELD(userValues, 2),  QX_LAYER_FIELD(tiling, 0),
};
#undef QX_LAYER_FIELD

#define QX_BUMP_FIELD(member, k)                                                                   \
  { #member "[" #k "]", offsetof(BumpLayer, member) + (k)*8 }
const Field kBumpFields[] = {
    QX_BUMP_FIELD(rotation, 0),   QX_BUMP_FIELD(rotation, 2),   QX_BUMP_FIELD(scale, 0),
    QX_BUMP_FIELD(scale, 1),      QX_BUMP_FIELD(translate, 1),  QX_BUMP_FIELD(magnification, 0),
    QX_BUMP_FIELD(turbulence, 0), QX_BUMP_FIELD(variance, 0),   QX_BUMP_FIELD(amplitude, 0),
    QX_BUMP_FIELD(frequency, 0),  QX_BUMP_FIELD(phase, 0),      QX_BUMP_FIELD(userValues, 0),
    QX_BUMP_FIELD(userValues, 1), QX_BUMP_FIELD(userValues, 2), QX_BUMP_FIELD(tiling, 0),
};
#undef QX_BUMP_FIELD

#define QX_TEXTURE_FIELD(member)                                                                   \
  { #member, offsetof(Texture, member) }
const Field kLightingFields[] = {
    QX_TEXTURE_FIELD(lights[0].location.x),
    QX_TEXTURE_FIELD(lights[0].location.z),
    QX_TEXTURE_FIELD(lights[0].color.g),
    QX_TEXTURE_FIELD(lights[0].angle),
    QX_TEXTURE_FIELD(lights[0].diffuse),
    QX_TEXTURE_FIELD(lights[0].specular),
    QX_TEXTURE_FIELD(lights[0].randomness),
    QX_TEXTURE_FIELD(lights[2].location.y),
    QX_TEXTURE_FIELD(ambient),
    QX_TEXTURE_FIELD(roughness),
    QX_TEXTURE_FIELD(dullness),
    QX_TEXTURE_FIELD(metallicity),
    QX_TEXTURE_FIELD(bevelWidth),
    QX_TEXTURE_FIELD(bump.amplitude),
    QX_TEXTURE_FIELD(bump.tiling),
};
#undef QX_TEXTURE_FIELD

void setDouble(void *record, size_t offset, double v) {
  std::memcpy(static_cast<unsigned char *>(record) + offset, &v, sizeof v);
}

bool inUnit(double c) {
  return c >= 0.0 && c <= 1.0;
}

// Shading points: ordinary ones and hostile ones.
std::vector<Point3> points() {
  std::vector<Point3> all = {{0.3, -1.7, 1.477}, {-3.9, 2.2, 1.4}};
  for (double v : {Limits::quiet_NaN(), Limits::infinity(), 1e300, -2147483649.0})
    all.push_back({v, 0.5, v});
  return all;
}

class HostileDoubles : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    if (!hashTable()) {
      ASSERT_EQ(QX_InitLibrary(), 0);
    }
  }
  void SetUp() override {
    texture_ = QX_AllocTexture();
    ASSERT_NE(texture_, nullptr);
    ASSERT_EQ(QX_InsertPin(texture_, 0, 0.5, &kPin, &kPin), 1);
  }
  void TearDown() override {
    texture_->sample.currentLayer = nullptr;
    QX_FreeTexture(texture_);
  }

  // Shades the texture's layer at point as a drawing would: its matrices from
  // its fields, the plain tiling pass, then its kind's shader or the wash.
  void shadeAt(const Point3 &point, double u, double v) {
    SampleState &s = texture_->sample;
    ColorLayer *layer = texture_->layers;
    buildMatrices(&s.layerMatrix, layer->rotation, layer->scale, layer->translate,
                  layer->magnification);
    s.currentLayer = layer;
    s.shadingPoint = point;
    s.layerColor = ClearColor;
    setTilePass(qxtest::threadTile(), {-4.0, -4.0, 3, 2, 9, 7}, point, TilePlain);
    if (layer->kind == 1 || layer->kind == 9)
      gradientWash(texture_, layer, u, v);
    else
      shadeLayer(texture_, qxtest::threadContext());
  }

  static constexpr QX_Rgba kPin{0.25, 0.5, 0.75, 1.0};
  QX_Texture *texture_ = nullptr;
};

// A colour shader's colour comes from the layer's colour map, whose colours
// here all lie in 0..1, whatever the layer's other fields hold (kind 24 takes
// vector noise instead, which must be a number).
TEST_F(HostileDoubles, ColourShadersGiveAColourOfTheirMap) {
  ColorLayer *layer = texture_->layers;
  const ColorLayer original = *layer;
  for (int16_t kind = -1; kind <= 26; ++kind) {
    for (const Field &field : kLayerFields) {
      if (std::strncmp(field.name, "foreColor", 9) == 0 ||
          std::strncmp(field.name, "backColor", 9) == 0)
        continue; // the shaders here take no colour but the map's
      for (double value : kHostile) {
        *layer = original;
        layer->kind = kind;
        layer->washType = static_cast<int16_t>((kind + 2) % 16 - 1);
        layer->variation = static_cast<int16_t>(kind % 3);
        setDouble(layer, field.offset, value);
        for (const Point3 &p : points()) {
          shadeAt(p, value, 0.5);
          const Rgba &c = texture_->sample.layerColor;
          // Kind 24 takes vector noise as its colour, outside 0..1 as it may be.
          const bool defined =
              kind == 24
                  ? std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && c.a == 1.0
                  : inUnit(c.r) && inUnit(c.g) && inUnit(c.b) && inUnit(c.a);
          ASSERT_TRUE(defined) << "kind " << kind << ", " << field.name << " = " << value << " at ("
                               << p.x << ", " << p.y << ", " << p.z << "): " << c.r << " " << c.g
                               << " " << c.b << " " << c.a;
        }
      }
    }
  }
  *layer = original;
}

// Hostile pin locations and colour-map positions give colours of the map or
// nothing; they never index outside the spans.
TEST_F(HostileDoubles, ColourMapsTakeAnyPositionAndLocation) {
  for (double value : kHostile) {
    QX_Rgba c;
    QX_GetColorAt(texture_, 0, value, &c);
    EXPECT_TRUE(inUnit(c.r) && inUnit(c.a)) << value;
    QX_FindClosestPin(texture_, 0, value);
    QX_InsertPin(texture_, 0, value, &kPin, &kPin);
    QX_ModifyPin(texture_, 0, 1, &value, nullptr, nullptr);
    QX_SetAttr(texture_, 0, 1, QX_ATTR_PIN_LOCATION, &value); // Pin Location
  }
  for (double value : kHostile) {
    // Spans whose locations are hostile, as a stored map may hold them. An
    // insertion may move the map: it is looked up anew each time.
    ColorMap *map = texture_->layers->colorMap;
    ASSERT_NE(map, nullptr);
    ASSERT_LE(map->count, map->capacity);
    auto *span = static_cast<ColorSpan *>(VarTableGet(map, 0));
    span->leftLocation = value;
    span->rightLocation = -value;
    QX_Rgba c;
    for (double t : kHostile) QX_GetColorAt(texture_, 0, t, &c);
    double at = 0.5;
    QX_ModifyPin(texture_, 0, 1, &at, nullptr, nullptr);
    QX_InsertPin(texture_, 0, 0.25, &kPin, &kPin);
  }
}

// A bump shader leaves the normal of unit length, or as it was where the
// perturbed normal has no direction.
TEST_F(HostileDoubles, BumpShadersLeaveAUnitNormal) {
  BumpLayer &bump = texture_->bump;
  const BumpLayer original = bump;
  SampleState &s = texture_->sample;
  for (int16_t kind = -1; kind <= 12; ++kind) {
    for (const Field &field : kBumpFields) {
      for (double value : kHostile) {
        bump = original;
        bump.kind = kind;
        bump.pictureMapping = static_cast<int16_t>(kind % 7);
        setDouble(&bump, field.offset, value);
        buildMatrices(&s.bumpMatrix, bump.rotation, bump.scale, bump.translate, bump.magnification);
        for (const Point3 &p : points()) {
          s.shadingPoint = p;
          s.texturePoint = transformPoint(s.bumpMatrix, p);
          s.normal = {0.0, 0.0, 1.0};
          setTilePass(qxtest::threadTile(), {-4.0, -4.0, 3, 2, 9, 7}, p, TilePlain);
          shadeBump(texture_, texture_->sample, qxtest::threadContext());
          const Point3 &n = s.normal;
          const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
          ASSERT_NEAR(length, 1.0, 1e-9) << "kind " << kind << ", " << field.name << " = " << value
                                         << " at (" << p.x << ", " << p.y << ", " << p.z << ")";
        }
      }
    }
  }
  bump = original;
}

// Geometry and lighting of every pixel of a small picture, for each geometry
// type, with one hostile lighting, bevel or bump field: the lit colour is
// clamped into 0..1.
TEST_F(HostileDoubles, GeometryAndLightingGiveAClampedColour) {
  const Texture original = *texture_;
  const int16_t width = 9, height = 7;
  for (int16_t type = -1; type <= 5; ++type) {
    for (const Field &field : kLightingFields) {
      for (double value : kHostile) {
        std::memcpy(static_cast<void *>(&texture_->lights), &original.lights,
                    offsetof(Texture, hostShortA) - offsetof(Texture, lights));
        texture_->bump = original.bump;
        texture_->bump.kind = static_cast<int16_t>(1 + (type + 1) % 5);
        for (Light &light : texture_->lights) light.state = kLightOn;
        texture_->geometryType = type;
        setDouble(texture_, field.offset, value);
        setupWindow(texture_, width, height, 1);
        SampleState &s = texture_->sample;
        for (int16_t row = 0; row < height; ++row)
          for (int16_t column = 0; column < width; ++column) {
            s.column = column;
            s.row = row;
            s.shadingPoint = {s.originX + column * s.stepX, s.originY + row * s.stepY, 1.477};
            s.normal = {0.0, 0.0, 1.0};
            s.texturePoint = s.shadingPoint;
            if (!surfaceGeometry(texture_, type)) continue;
            Rgba colour{0.5, 0.25, 0.75, 1.0};
            shadeSurface(texture_, texture_->sample, qxtest::threadContext(), &colour);
            ASSERT_TRUE(inUnit(colour.r) && inUnit(colour.g) && inUnit(colour.b))
                << "geometry " << type << ", " << field.name << " = " << value << ", pixel "
                << column << ", " << row;
          }
        QX_PixMap *map = QX_AllocPixMap(3, 2);
        ASSERT_NE(map, nullptr);
        QX_DoLightSample(texture_, map, 1, 1, value, 0.5);
        QX_DoLightSample(texture_, map, 2, 0, 0.5, value);
        QX_FreePixMap(map);
      }
    }
  }
}

// The colour of a lit sample is clamped into 0..1 whatever the layers'
// fields, colours and colour maps hold and however they are composited.
TEST_F(HostileDoubles, LitEvaluationGivesAClampedColour) {
  ASSERT_EQ(QX_AddColorLayer(texture_), 1);
  ASSERT_EQ(QX_AddColorLayer(texture_), 2);
  const int16_t kinds[] = {2, 9, 24};
  for (int16_t i = 0; i < 3; ++i) GetLayer(texture_, i)->kind = kinds[i];
  QX_PixMap *map = QX_AllocPixMap(5, 4);
  ASSERT_NE(map, nullptr);
  for (int16_t mode = 0; mode <= 11; ++mode) {
    for (const Field &field : kLayerFields) {
      for (double value : kHostile) {
        for (int16_t i = 0; i < 3; ++i) {
          ColorLayer *layer = GetLayer(texture_, i);
          InitLayer(layer);
          layer->kind = kinds[i];
          layer->transferMode = static_cast<int16_t>((mode + i) % 12);
          ASSERT_EQ(QX_InsertPin(texture_, i, 0.5, &kPin, &kPin), 1);
        }
        ColorLayer *poisoned = GetLayer(texture_, static_cast<int16_t>(mode % 3));
        setDouble(poisoned, field.offset, value);
        // A hostile colour in the map as well.
        static_cast<ColorSpan *>(VarTableGet(poisoned->colorMap, 0))->rightColor.g = value;
        QX_RenderPrepare(texture_, map);
        for (const Point3 &p : points()) {
          QX_Rgba c{0.5, 0.5, 0.5, 1.0};
          QX_GetTextureColor(texture_, p.x, p.y, p.z, 0.0, 0.0, 1.0, value, 0.5, &c);
          ASSERT_TRUE(inUnit(c.r) && inUnit(c.g) && inUnit(c.b))
              << "mode " << mode << ", " << field.name << " = " << value << ": " << c.r << " "
              << c.g << " " << c.b;
        }
        QX_DrawTexture(texture_, map, 1, 0, nullptr);
        QX_RenderCleanup(texture_);
      }
    }
  }
  QX_FreePixMap(map);
}

// Pixels and attribute values take any double.
TEST_F(HostileDoubles, PixelsAndAttributesTakeAnyDouble) {
  QX_PixMap *map = QX_AllocPixMap(2, 2);
  ASSERT_NE(map, nullptr);
  for (double value : kHostile) {
    QX_SetPixel(map, 1, 0, &value, &value, &value);
    double r, g, b;
    QX_GetPixel(map, 1, 0, &r, &g, &b);
    EXPECT_TRUE(inUnit(r) && inUnit(g) && inUnit(b)) << value;
  }
  QX_FreePixMap(map);
  alignas(8) unsigned char buffer[512] = {};
  for (int16_t id = 0; id <= 66; ++id) {
    if (QX_GetAttrType(id) != QX_TYPE_DOUBLE) continue; // the double ids
    for (double value : kHostile)
      for (int16_t scope : {int16_t{0}, int16_t{-1}, int16_t{-2}, int16_t{-3}}) {
        std::memcpy(buffer, &value, sizeof value);
        QX_SetAttr(texture_, scope, 1, id, buffer);
        QX_GetAttr(texture_, scope, 1, id, buffer);
      }
  }
  for (int16_t kind = 0; kind <= 24; ++kind) {
    texture_->layers->kind = kind;
    shadeAt({0.5, 0.5, 1.477}, 0.5, 0.5);
  }
}

} // namespace
} // namespace qx
