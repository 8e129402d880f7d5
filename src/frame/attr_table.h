// The attribute table: for every attribute id its name, the value type code
// that QX_GetAttrType reports, and how the value is reached at each of the
// four scopes (a colour layer, the bump layer, the texture, the lights).
#pragma once

#include "frame/kinds.h"

#include <cstdint>

namespace qx {

// Value type codes. Texts and the 16-bit values of ids 45, 46 and 60 report
// kAttrDouble; how they travel is the cell's access.
inline constexpr int16_t kAttrInt16 = 0;
inline constexpr int16_t kAttrDouble = 1;
inline constexpr int16_t kAttrPoint3 = 2; // three doubles
inline constexpr int16_t kAttrRgba = 3;   // four doubles

// How a value moves between the caller's buffer and its field.
enum class Access : uint8_t {
  kNone,          // refused at this scope
  kAccepted,      // answered as done, nothing read or written
  kRaw,           // the field's bytes both ways (int16, double, Point3, Rgba)
  kGetOnly,       // the field's bytes on get; set refused
  kText,          // zero-terminated text, cut to fit the field on set
  kText32,        // 32 bytes moved as strncpy moves them, both ways
  kScaleAll,      // Point3 field: get answers x, set writes all three
  kMagnification, // double kept above a floor on set, read as 0 at the floor
  kComplement,    // double stored as 1 - value
  kShortAsDouble, // int16 field: get answers a double, set takes an int16
  kAllLights,     // double field of light 1: get reads it, set writes all three lights
  kPinLeft,       // left colour of pin sub
  kPinRight,      // right colour of pin sub
  kPinLeftAlpha,  // a of the left colour of pin sub
  kPinRightAlpha, // a of the right colour of pin sub
  kPinLocation,   // location of pin sub
  kCount
};

// The record that a cell's offset is counted from.
enum class Base : uint8_t {
  kTexture, // the texture (global fields, the bump layer, the lighting settings)
  kLayer,   // the colour layer of the scope's index
  kLight,   // the light numbered by sub (1..3)
};

struct AttrCell {
  Access access = Access::kNone;
  Base base = Base::kTexture;
  uint16_t offset = 0; // byte offset of the field in its record
  uint16_t size = 0;   // byte size of the field
};

struct AttrInfo {
  int16_t id;
  const char *name; // the id's name (kinds.h); null for the ids without one
  int16_t type;     // kAttrInt16 .. kAttrRgba
  AttrCell layer;   // scope 0 and above
  AttrCell bump;    // scope -1
  AttrCell global;  // scope -2
  AttrCell lights;  // scope -3
};

// The entry of id, or null for an id outside 0..66.
const AttrInfo *AttrLookup(int16_t id);

// The cell of an entry at scope (a colour layer at 0 and above, the bump
// layer, the texture or the lights), or null for a scope below -3.
inline const AttrCell *cellAt(const AttrInfo &info, int16_t scope) {
  if (scope >= 0) return &info.layer;
  switch (scope) {
  case kScopeBump:
    return &info.bump;
  case kScopeGlobal:
    return &info.global;
  case kScopeLights:
    return &info.lights;
  default:
    return nullptr;
  }
}

} // namespace qx
