// The attribute table, one row per id. Each row gives the name, the type code
// and the cell of each scope: layer, bump (-1), global (-2), lights (-3).

#include "frame/attr_table.h"

#include "frame/texture.h"

#include <cstddef>
#include <iterator>
#include <utility>

namespace qx {
namespace {

// Narrows both numbers to 16 bits to keep a cell small. The casts drop higher bits silently, so a
// field must start within the first 65536 bytes of its record.
constexpr AttrCell cell(Access access, Base base, size_t offset, size_t size) {
  return AttrCell{access, base, static_cast<uint16_t>(offset), static_cast<uint16_t>(size)};
}

// A field of a record: its offset and size.
#define QX_FIELD(Record, field) offsetof(Record, field), sizeof(std::declval<Record &>().field)

// Cells by the record that holds the field.
#define LAYER(access, field) cell(Access::k##access, Base::kLayer, QX_FIELD(ColorLayer, field))
// The bump layer is embedded in the texture, so its offsets are counted from the start of the
// texture and already include the position of bump. BUMP(Raw, kind) becomes an Access::kRaw cell
// at the offset of bump.kind.
#define BUMP(access, field) cell(Access::k##access, Base::kTexture, QX_FIELD(Texture, bump.field))
// The field may be a path, as in bump.tiling or lights[0].randomness; the offset then reaches
// straight to the inner member. It serves both the global column and those lighting settings that
// are held once for the whole texture.
#define TEX(access, field) cell(Access::k##access, Base::kTexture, QX_FIELD(Texture, field))
// The offset is counted from the start of a single Light, so one cell serves all three lights and
// the caller's sub chooses the record it is applied to.
#define LIGHT(access, field) cell(Access::k##access, Base::kLight, QX_FIELD(Light, field))
// A pin lives in a colour map and not at a fixed offset, so offset and size are 0 and the access
// alone says which part of the pin is meant. movesOf therefore supplies the size itself.
#define PIN(access) cell(Access::k##access, Base::kLayer, 0, 0)

// A row: the id's name comes from the list of ids.
constexpr AttrInfo row(AttrId id, int16_t type, AttrCell layer, AttrCell bump, AttrCell global,
                       AttrCell lights) {
  // Fetches the name by id, so that a row cannot carry the name of another id. The four cells must
  // be passed in the order layer, bump, global, lights; they share one type, so the compiler does
  // not notice two of them swapped.
  return AttrInfo{id, attrName(id), type, layer, bump, global, lights};
}

// A refused cell: access kNone, base kTexture, offset and size 0. The default base is what lets it
// pass the check in tableIsSound that bump and global cells belong to the texture.
constexpr AttrCell NO{};
// Only the access is given and the rest keeps its defaults. The base is thus kTexture even in the
// layer column, which is why tableIsSound exempts this access from its test of layer cells.
constexpr AttrCell ACCEPTED{Access::kAccepted};

// Short names for the type column. This code does not decide what moves: movesOf goes by the
// access and size of the cell. The row of kAttrGeometry says F64, for example, while its raw
// 16-bit field travels as an int16.
constexpr int16_t I16 = kAttrInt16;
constexpr int16_t F64 = kAttrDouble;
constexpr int16_t PT3 = kAttrPoint3;
constexpr int16_t RGBA = kAttrRgba;

// clang-format off
constexpr AttrInfo kAttrTable[] = {
//   id                         type  layer                                bump                                global                     lights
  row(kAttrName,                 F64,  LAYER(Text, name),                   BUMP(Text, name),                   TEX(Text32, name),         TEX(Text32, lightingName)),
  row(kAttrUserValue1,           F64,  LAYER(Raw, userValues[0]),           BUMP(Raw, userValues[0]),           NO,                        NO),
  row(kAttrUserValue2,           F64,  LAYER(Raw, userValues[1]),           BUMP(Raw, userValues[1]),           NO,                        NO),
  row(kAttrUserValue3,           F64,  LAYER(Raw, userValues[2]),           BUMP(Raw, userValues[2]),           NO,                        NO),
  row(kAttrUserValue4,           F64,  NO,                                  NO,                                 NO,                        NO),
  row(kAttrUserValue5,           F64,  ACCEPTED,                            ACCEPTED,                           NO,                        NO),
  row(kAttrRotationX,            F64,  LAYER(Raw, rotation.x),              BUMP(Raw, rotation.x),              NO,                        NO),
  row(kAttrRotationY,            F64,  LAYER(Raw, rotation.y),              BUMP(Raw, rotation.y),              NO,                        NO),
  row(kAttrRotationZ,            F64,  LAYER(Raw, rotation.z),              BUMP(Raw, rotation.z),              NO,                        NO),
  row(kAttrScaleX,               F64,  LAYER(Raw, scale.x),                 BUMP(Raw, scale.x),                 NO,                        NO),
  row(kAttrScaleY,               F64,  LAYER(Raw, scale.y),                 BUMP(Raw, scale.y),                 NO,                        NO),
  row(kAttrScaleZ,               F64,  LAYER(Raw, scale.z),                 BUMP(Raw, scale.z),                 NO,                        NO),
  row(kAttrScaleXYZ,             F64,  LAYER(ScaleAll, scale),              BUMP(ScaleAll, scale),              NO,                        NO),
  row(kAttrTranslateX,           F64,  LAYER(Raw, translate.x),             BUMP(Raw, translate.x),             NO,                        NO),
  row(kAttrTranslateY,           F64,  LAYER(Raw, translate.y),             BUMP(Raw, translate.y),             NO,                        NO),
  row(kAttrTranslateZ,           F64,  LAYER(Raw, translate.z),             BUMP(Raw, translate.z),             NO,                        NO),
  row(kAttrTurbulence,           F64,  LAYER(Raw, turbulence),              BUMP(Raw, turbulence),              NO,                        NO),
  row(kAttrVariance,             F64,  LAYER(Raw, variance),                BUMP(Raw, variance),                NO,                        NO),
  row(kAttrContrast,             F64,  LAYER(Raw, contrast),                NO,                                 NO,                        NO),
  row(kAttrColorKind,            I16,  LAYER(Raw, kind),                    NO,                                 NO,                        NO),
  row(kAttrTransferMode,         I16,  LAYER(Raw, transferMode),            NO,                                 NO,                        NO),
  row(kAttrForeColor,            RGBA, LAYER(Raw, foreColor),               NO,                                 NO,                        NO),
  row(kAttrForeRed,              F64,  LAYER(Raw, foreColor.r),             NO,                                 NO,                        NO),
  row(kAttrForeGreen,            F64,  LAYER(Raw, foreColor.g),             NO,                                 NO,                        NO),
  row(kAttrForeBlue,             F64,  LAYER(Raw, foreColor.b),             NO,                                 NO,                        NO),
  row(kAttrForeAlpha,            F64,  LAYER(GetOnly, foreColor.a),         NO,                                 NO,                        NO),
  row(kAttrBackColor,            RGBA, LAYER(Raw, backColor),               NO,                                 NO,                        NO),
  row(kAttrBackRed,              F64,  LAYER(Raw, backColor.r),             NO,                                 NO,                        NO),
  row(kAttrBackGreen,            F64,  LAYER(Raw, backColor.g),             NO,                                 NO,                        NO),
  row(kAttrBackBlue,             F64,  LAYER(Raw, backColor.b),             NO,                                 NO,                        NO),
  row(kAttrBackAlpha,            F64,  LAYER(GetOnly, backColor.a),         NO,                                 NO,                        NO),
  row(kAttrPictureMapping,       I16,  LAYER(Raw, pictureMapping),          BUMP(Raw, pictureMapping),          NO,                        NO),
  row(kAttrPinColorLeft,         RGBA, PIN(PinLeft),                        NO,                                 NO,                        NO),
  row(kAttrPinColorRight,        RGBA, PIN(PinRight),                       NO,                                 NO,                        NO),
  row(kAttrPinTransparencyLeft,  F64,  PIN(PinLeftAlpha),                   NO,                                 NO,                        NO),
  row(kAttrPinTransparencyRight, F64,  PIN(PinRightAlpha),                  NO,                                 NO,                        NO),
  row(kAttrPinLocation,          F64,  PIN(PinLocation),                    NO,                                 NO,                        NO),
  row(kAttrBumpKind,             I16,  NO,                                  BUMP(Raw, kind),                    NO,                        NO),
  row(kAttrAmplitude,            F64,  NO,                                  BUMP(Raw, amplitude),               NO,                        NO),
  row(kAttrFrequency,            F64,  NO,                                  BUMP(Raw, frequency),               NO,                        NO),
  row(kAttrPhase,                F64,  NO,                                  BUMP(Raw, phase),                   NO,                        NO),
  row(kAttrRoughness,            F64,  NO,                                  NO,                                 NO,                        TEX(Raw, roughness)),
  row(kAttrBrilliance,           F64,  NO,                                  NO,                                 NO,                        TEX(Complement, dullness)),
  row(kAttrAmbient,              F64,  NO,                                  NO,                                 NO,                        TEX(Raw, ambient)),
  row(kAttrMetallicity,          F64,  NO,                                  NO,                                 NO,                        TEX(Raw, metallicity)),
  row(kAttrLightState,           F64,  NO,                                  NO,                                 NO,                        LIGHT(ShortAsDouble, state)),
  row(kAttrLightType,            F64,  NO,                                  NO,                                 NO,                        LIGHT(ShortAsDouble, type)),
  row(kAttrLightLocation,        PT3,  NO,                                  NO,                                 NO,                        LIGHT(Raw, location)),
  row(kAttrLightLocationX,       F64,  NO,                                  NO,                                 NO,                        LIGHT(Raw, location.x)),
  row(kAttrLightLocationY,       F64,  NO,                                  NO,                                 NO,                        LIGHT(Raw, location.y)),
  row(kAttrLightLocationZ,       F64,  NO,                                  NO,                                 NO,                        LIGHT(Raw, location.z)),
  row(kAttrLightColor,           RGBA, NO,                                  NO,                                 NO,                        LIGHT(Raw, color)),
  row(kAttrLightRed,             F64,  NO,                                  NO,                                 NO,                        LIGHT(Raw, color.r)),
  row(kAttrLightGreen,           F64,  NO,                                  NO,                                 NO,                        LIGHT(Raw, color.g)),
  row(kAttrLightBlue,            F64,  NO,                                  NO,                                 NO,                        LIGHT(Raw, color.b)),
  row(kAttrLightAngle,           F64,  NO,                                  NO,                                 NO,                        LIGHT(Raw, angle)),
  row(kAttrLightDiffuse,         F64,  NO,                                  NO,                                 NO,                        LIGHT(Raw, diffuse)),
  row(kAttrLightSpecular,        F64,  NO,                                  NO,                                 NO,                        LIGHT(Raw, specular)),
  row(kAttrLightRandomness,      F64,  NO,                                  NO,                                 NO,                        LIGHT(Raw, randomness)),
  row(kAttrBevelWidth,           F64,  NO,                                  NO,                                 TEX(Raw, bevelWidth),      NO),
  row(kAttrGeometry,             F64,  NO,                                  NO,                                 TEX(Raw, geometryType),    NO),
  row(kAttrVariation,            I16,  LAYER(Raw, variation),               NO,                                 NO,                        NO),
  row(kAttrMagnification,        F64,  LAYER(Magnification, magnification), BUMP(Magnification, magnification), NO,                        NO),
  row(kAttrWashType,             I16,  LAYER(Raw, washType),                NO,                                 NO,                        NO),
  row(kAttrTiling,               F64,  LAYER(Raw, tiling),                  BUMP(Raw, tiling),                  TEX(GetOnly, bump.tiling), TEX(GetOnly, bump.tiling)),
  row(kAttrPictureFile,          F64,  LAYER(Text, pictureFile),            BUMP(Text, pictureFile),            NO,                        NO),
  row(kAttrAllRandomness,        F64,  NO,                                  NO,                                 NO,                        TEX(AllLights, lights[0].randomness)),
};
// clang-format on

#undef QX_FIELD
#undef LAYER
#undef BUMP
#undef TEX
#undef LIGHT
#undef PIN

// AttrLookup checks an id against kAttrCount and then indexes the table, so the two must agree.
// Adding an id without its row stops the build here instead of letting a lookup run past the end.
static_assert(std::size(kAttrTable) == kAttrCount, "one row per attribute id");

// Every cell's access fits the field it is bound to.
constexpr bool cellFits(const AttrCell &c) {
  // The sizes come from sizeof on the real fields, so changing the type of a field in a record
  // without adjusting its access fails at compile time. Otherwise the wrong number of bytes would
  // be moved at run time.
  switch (c.access) {
  case Access::kNone:
  case Access::kAccepted:
  case Access::kPinLeft:
  case Access::kPinRight:
  case Access::kPinLeftAlpha:
  case Access::kPinRightAlpha:
  case Access::kPinLocation:
    // These accesses do not use an offset into a record, so a size other than 0 means that a field
    // was bound by mistake.
    return c.size == 0;
  case Access::kRaw:
    // An int16, a double, a Point3 and an Rgba. rawType must know each size listed here: it takes
    // whatever it does not recognise for a colour, so a 4-byte field let through would be
    // announced as an Rgba.
    return c.size == 2 || c.size == 8 || c.size == 24 || c.size == 32;
  case Access::kGetOnly:
  case Access::kMagnification:
  case Access::kComplement:
  case Access::kAllLights:
    // Each of these works on a single double. For kAllLights the size is that of the field in the
    // first light, not of the three together.
    return c.size == 8;
  case Access::kText:
    // Two lengths of text field are in use. The size matters beyond this check, because movesOf
    // passes it to the host as the size of the text.
    return c.size == 32 || c.size == 128;
  case Access::kText32:
    // This access moves 32 bytes whatever the text holds, so a shorter field would be overrun and
    // its neighbours overwritten.
    return c.size == 32;
  case Access::kScaleAll:
    // The field is a whole Point3, three doubles, although the caller passes only one: a set has
    // to reach y and z as well as x.
    return c.size == 24;
  case Access::kShortAsDouble:
    // The field itself is an int16; the double appears only in the caller's buffer on a get.
    return c.size == 2;
  case Access::kCount:
    // kCount marks the end of the list and is not an access, so a cell that carries it is
    // rejected.
    return false;
  }
  // Reached only by a value that is none of the enumerators. A new access needs a case of its own
  // above, or each cell that uses it ends here and stops the build.
  return false;
}

// Checks what the size of the table cannot show: the order of the rows, the fit of each cell and
// the record each cell is counted from. One bad row makes the whole table fail.
constexpr bool tableIsSound() {
  for (size_t i = 0; i < std::size(kAttrTable); ++i) {
    const AttrInfo &row = kAttrTable[i];
    // The position of a row must equal its id, since AttrLookup indexes without searching.
    // Swapping two rows would otherwise answer for one attribute with the fields of the other.
    if (row.id != static_cast<int16_t>(i)) return false;
    if (!cellFits(row.layer) || !cellFits(row.bump) || !cellFits(row.global) ||
        !cellFits(row.lights))
      return false;
    // Only the lights column names a light; the layer column only the layer.
    if (row.layer.access != Access::kNone && row.layer.access != Access::kAccepted &&
        row.layer.base != Base::kLayer)
      return false;
    // These scopes have neither a layer index nor a light number to choose a record with, so their
    // offsets can only be counted from the texture. The lights column is left out of the base
    // tests because it rightly mixes texture and light cells.
    if (row.bump.base != Base::kTexture || row.global.base != Base::kTexture) return false;
  }
  return true;
}
// Forces the check to run during compilation, so it costs nothing at run time, and callers can
// rely on the table without testing it again.
static_assert(tableIsSound(), "rows in id order, each cell bound to a field of its size");

} // namespace

// Hands out a pointer into the constant table, which stays valid for the whole run and is not to
// be freed. The entry covers all four scopes; cellAt then picks the cell for one of them.
const AttrInfo *AttrLookup(int16_t id) {
  // The id is signed and may come straight from a host, so both ends are tested: -1 would read
  // before the table, and kAttrCount is already one past the last row.
  if (id < 0 || id >= kAttrCount) return nullptr;
  // The id serves directly as the index, which holds because tableIsSound has proved that row i
  // describes id i.
  return &kAttrTable[id];
}

} // namespace qx
