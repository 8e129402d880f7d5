// The attribute table, one row per id. Each row gives the name, the type code
// and the cell of each scope: layer, bump (-1), global (-2), lights (-3).

#include "frame/attr_table.h"

#include "frame/texture.h"

#include <cstddef>
#include <iterator>
#include <utility>

namespace qx {
namespace {

constexpr AttrCell cell(Access access, Base base, size_t offset, size_t size) {
  return AttrCell{access, base, static_cast<uint16_t>(offset), static_cast<uint16_t>(size)};
}

// A field of a record: its offset and size.
#define QX_FIELD(Record, field) offsetof(Record, field), sizeof(std::declval<Record &>().field)

// Cells by the record that holds the field.
#define LAYER(access, field) cell(Access::k##access, Base::kLayer, QX_FIELD(ColorLayer, field))
#define BUMP(access, field) cell(Access::k##access, Base::kTexture, QX_FIELD(Texture, bump.field))
#define TEX(access, field) cell(Access::k##access, Base::kTexture, QX_FIELD(Texture, field))
#define LIGHT(access, field) cell(Access::k##access, Base::kLight, QX_FIELD(Light, field))
#define PIN(access) cell(Access::k##access, Base::kLayer, 0, 0)

constexpr AttrCell NO{};
constexpr AttrCell ACCEPTED{Access::kAccepted};

constexpr int16_t I16 = kAttrInt16;
constexpr int16_t F64 = kAttrDouble;
constexpr int16_t PT3 = kAttrPoint3;
constexpr int16_t RGBA = kAttrRgba;

// clang-format off
constexpr AttrInfo kAttrTable[] = {
// id  name                          type  layer                          bump                          global                     lights
  { 0, "Layer Name",                 F64,  LAYER(Text, name),             BUMP(Text, name),             TEX(Text32, name),         TEX(Text32, lightingName)},
  { 1, "User Value #1",              F64,  LAYER(Raw, userValues[0]),     BUMP(Raw, userValues[0]),     NO,                        NO},
  { 2, "User Value #2",              F64,  LAYER(Raw, userValues[1]),     BUMP(Raw, userValues[1]),     NO,                        NO},
  { 3, "User Value #3",              F64,  LAYER(Raw, userValues[2]),     BUMP(Raw, userValues[2]),     NO,                        NO},
  { 4, "User Value #4",              F64,  NO,                            NO,                           NO,                        NO},
  { 5, "User Value #5",              F64,  ACCEPTED,                      ACCEPTED,                     NO,                        NO},
  { 6, "Rotation (X)",               F64,  LAYER(Raw, rotation.x),        BUMP(Raw, rotation.x),        NO,                        NO},
  { 7, "Rotation (Y)",               F64,  LAYER(Raw, rotation.y),        BUMP(Raw, rotation.y),        NO,                        NO},
  { 8, "Rotation (Z)",               F64,  LAYER(Raw, rotation.z),        BUMP(Raw, rotation.z),        NO,                        NO},
  { 9, "Scale (X)",                  F64,  LAYER(Raw, scale.x),           BUMP(Raw, scale.x),           NO,                        NO},
  {10, "Scale (Y)",                  F64,  LAYER(Raw, scale.y),           BUMP(Raw, scale.y),           NO,                        NO},
  {11, "Scale (Z)",                  F64,  LAYER(Raw, scale.z),           BUMP(Raw, scale.z),           NO,                        NO},
  {12, "Scale (XYZ)",                F64,  LAYER(ScaleAll, scale),        BUMP(ScaleAll, scale),        NO,                        NO},
  {13, "Translate (X)",              F64,  LAYER(Raw, translate.x),       BUMP(Raw, translate.x),       NO,                        NO},
  {14, "Translate (Y)",              F64,  LAYER(Raw, translate.y),       BUMP(Raw, translate.y),       NO,                        NO},
  {15, "Translate (Z)",              F64,  LAYER(Raw, translate.z),       BUMP(Raw, translate.z),       NO,                        NO},
  {16, "Turbulence",                 F64,  LAYER(Raw, turbulence),        BUMP(Raw, turbulence),        NO,                        NO},
  {17, "Variance",                   F64,  LAYER(Raw, variance),          BUMP(Raw, variance),          NO,                        NO},
  {18, "Contrast",                   F64,  LAYER(Raw, contrast),          NO,                           NO,                        NO},
  {19, "Color Shader Type",          I16,  LAYER(Raw, kind),              NO,                           NO,                        NO},
  {20, "Transfer Mode",              I16,  LAYER(Raw, transferMode),      NO,                           NO,                        NO},
  {21, "Forground Color",            RGBA, LAYER(Raw, foreColor),         NO,                           NO,                        NO},
  {22, "Forground Color (Red)",      F64,  LAYER(Raw, foreColor.r),       NO,                           NO,                        NO},
  {23, "Forground Color (Green)",    F64,  LAYER(Raw, foreColor.g),       NO,                           NO,                        NO},
  {24, "Forground Color (Blue)",     F64,  LAYER(Raw, foreColor.b),       NO,                           NO,                        NO},
  {25, "Forground Color (Alpha)",    F64,  LAYER(GetOnly, foreColor.a),   NO,                           NO,                        NO},
  {26, "Background Color",           RGBA, LAYER(Raw, backColor),         NO,                           NO,                        NO},
  {27, "Background Color (Red)",     F64,  LAYER(Raw, backColor.r),       NO,                           NO,                        NO},
  {28, "Background Color (Green)",   F64,  LAYER(Raw, backColor.g),       NO,                           NO,                        NO},
  {29, "Background Color (Blue)",    F64,  LAYER(Raw, backColor.b),       NO,                           NO,                        NO},
  {30, "Background Color (Alpha)",   F64,  LAYER(GetOnly, backColor.a),   NO,                           NO,                        NO},
  {31, "Picture Mapping Mode",       I16,  LAYER(Raw, pictureMapping),    BUMP(Raw, pictureMapping),    NO,                        NO},
  {32, "Pin Color (Left)",           RGBA, PIN(PinLeft),                  NO,                           NO,                        NO},
  {33, "Pin Color (Right)",          RGBA, PIN(PinRight),                 NO,                           NO,                        NO},
  {34, "Pin Transparancy (Left)",    F64,  PIN(PinLeftAlpha),             NO,                           NO,                        NO},
  {35, "Pin Transparancy (Right)",   F64,  PIN(PinRightAlpha),            NO,                           NO,                        NO},
  {36, "Pin Location",               F64,  PIN(PinLocation),              NO,                           NO,                        NO},
  {37, "Bump Shader Type",           I16,  NO,                            BUMP(Raw, kind),              NO,                        NO},
  {38, "Amplitude",                  F64,  NO,                            BUMP(Raw, amplitude),         NO,                        NO},
  {39, "Frequency",                  F64,  NO,                            BUMP(Raw, frequency),         NO,                        NO},
  {40, "Phase",                      F64,  NO,                            BUMP(Raw, phase),             NO,                        NO},
  {41, "Roughness",                  F64,  NO,                            NO,                           NO,                        TEX(Raw, roughness)},
  {42, "Brilliance",                 F64,  NO,                            NO,                           NO,                        TEX(Complement, dullness)},
  {43, "Ambient Light",              F64,  NO,                            NO,                           NO,                        TEX(Raw, ambient)},
  {44, "Metallicity",                F64,  NO,                            NO,                           NO,                        TEX(Raw, metallicity)},
  {45, "State (0=off 1=on)",         F64,  NO,                            NO,                           NO,                        LIGHT(ShortAsDouble, state)},
  {46, "Type",                       F64,  NO,                            NO,                           NO,                        LIGHT(ShortAsDouble, type)},
  {47, "Location",                   PT3,  NO,                            NO,                           NO,                        LIGHT(Raw, location)},
  {48, "Location (X)",               F64,  NO,                            NO,                           NO,                        LIGHT(Raw, location.x)},
  {49, "Location (Y)",               F64,  NO,                            NO,                           NO,                        LIGHT(Raw, location.y)},
  {50, "Location (Z)",               F64,  NO,                            NO,                           NO,                        LIGHT(Raw, location.z)},
  {51, "Color",                      RGBA, NO,                            NO,                           NO,                        LIGHT(Raw, color)},
  {52, "Color (Red)",                F64,  NO,                            NO,                           NO,                        LIGHT(Raw, color.r)},
  {53, "Color (Green)",              F64,  NO,                            NO,                           NO,                        LIGHT(Raw, color.g)},
  {54, "Color (Blue)",               F64,  NO,                            NO,                           NO,                        LIGHT(Raw, color.b)},
  {55, "Angle",                      F64,  NO,                            NO,                           NO,                        LIGHT(Raw, angle)},
  {56, "Diffuse",                    F64,  NO,                            NO,                           NO,                        LIGHT(Raw, diffuse)},
  {57, "Specular",                   F64,  NO,                            NO,                           NO,                        LIGHT(Raw, specular)},
  {58, "Randomness",                 F64,  NO,                            NO,                           NO,                        LIGHT(Raw, randomness)},
  {59, "Bevel Width",                F64,  NO,                            NO,                           TEX(Raw, bevelWidth),      NO},
  {60, "Geometry Type",              F64,  NO,                            NO,                           TEX(Raw, geometryType),    NO},
  {61, "Variation",                  I16,  LAYER(Raw, variation),         NO,                           NO,                        NO},
  {62, "Magnification",              F64,  LAYER(Magnification, magnification), BUMP(Magnification, magnification), NO,  NO},
  {63, "Wash Type",                  I16,  LAYER(Raw, washType),          NO,                           NO,                        NO},
  {64, "Tiling (0=off 1=on)",        F64,  LAYER(Raw, tiling),            BUMP(Raw, tiling),            TEX(GetOnly, bump.tiling), TEX(GetOnly, bump.tiling)},
  {65, nullptr,                      F64,  LAYER(Text, pictureFile),      BUMP(Text, pictureFile),      NO,                        NO},
  {66, nullptr,                      F64,  NO,                            NO,                           NO,                        TEX(AllLights, lights[0].randomness)},
};
// clang-format on

#undef QX_FIELD
#undef LAYER
#undef BUMP
#undef TEX
#undef LIGHT
#undef PIN

static_assert(std::size(kAttrTable) == kAttrCount, "one row per attribute id");

// Every cell's access fits the field it is bound to.
constexpr bool cellFits(const AttrCell &c) {
  switch (c.access) {
  case Access::kNone:
  case Access::kAccepted:
  case Access::kPinLeft:
  case Access::kPinRight:
  case Access::kPinLeftAlpha:
  case Access::kPinRightAlpha:
  case Access::kPinLocation:
    return c.size == 0;
  case Access::kRaw:
    return c.size == 2 || c.size == 8 || c.size == 24 || c.size == 32;
  case Access::kGetOnly:
  case Access::kMagnification:
  case Access::kComplement:
  case Access::kAllLights:
    return c.size == 8;
  case Access::kText:
    return c.size == 32 || c.size == 128;
  case Access::kText32:
    return c.size == 32;
  case Access::kScaleAll:
    return c.size == 24;
  case Access::kShortAsDouble:
    return c.size == 2;
  case Access::kCount:
    return false;
  }
  return false;
}

constexpr bool tableIsSound() {
  for (size_t i = 0; i < std::size(kAttrTable); ++i) {
    const AttrInfo &row = kAttrTable[i];
    if (row.id != static_cast<int16_t>(i)) return false;
    if (!cellFits(row.layer) || !cellFits(row.bump) || !cellFits(row.global) ||
        !cellFits(row.lights))
      return false;
    // Only the lights column names a light; the layer column only the layer.
    if (row.layer.access != Access::kNone && row.layer.access != Access::kAccepted &&
        row.layer.base != Base::kLayer)
      return false;
    if (row.bump.base != Base::kTexture || row.global.base != Base::kTexture) return false;
  }
  return true;
}
static_assert(tableIsSound(), "rows in id order, each cell bound to a field of its size");

} // namespace

const AttrInfo *AttrLookup(int16_t id) {
  if (id < 0 || id >= kAttrCount) return nullptr;
  return &kAttrTable[id];
}

} // namespace qx
