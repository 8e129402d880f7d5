// The parameter descriptions of the string table in groups: which
// descriptions belong to the lighting, to each bump kind and to each colour
// kind, and which attribute each one sets. A description is three strings:
// its title (id n), a help text (n + 1) and a menu of named values (n + 2).
#pragma once

#include "frame/kinds.h"
#include "frame/param_strings.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace qx {

enum class ParamSubject : uint8_t { kLighting, kBump, kColor };

// An attribute that no attribute id stands for ("Surface Shading").
inline constexpr int16_t kNoAttr = -1;

struct ParamGroup {
  ParamSubject subject;
  int16_t kind;       // the bump or colour kind described; -1 for the lighting
  int32_t firstTitle; // title id of the first description; description i at firstTitle + 3 i
  int16_t count;
  int16_t attrs[5]; // the attribute each description sets, in order
};

// The groups in the order of the table; each help text names what the
// group describes (the dents come before the bumps, agate's are "veins",
// granite's "specks"). "Rotation" turns about z; "Depth" and "Bump Height"
// are the Amplitude, "Variation in ..." the Variance; "Surface Shading" sets
// no attribute.
// clang-format off
inline constexpr ParamGroup kParamGroups[] = {
  {ParamSubject::kLighting, -1, 28937, 5, {kAttrAmbient, kAttrRoughness, kNoAttr, kAttrMetallicity, kAttrBevelWidth}},
  {ParamSubject::kBump, kBumpWaves, 28952, 5, {kAttrMagnification, kAttrRotationZ, kAttrAmplitude, kAttrFrequency, kAttrPhase}},
  {ParamSubject::kBump, kBumpRipples, 28967, 5, {kAttrMagnification, kAttrRotationZ, kAttrAmplitude, kAttrFrequency, kAttrPhase}},
  {ParamSubject::kBump, kBumpWrinkles, 28982, 3, {kAttrMagnification, kAttrRotationZ, kAttrAmplitude}},
  {ParamSubject::kBump, kBumpDents, 28991, 3, {kAttrMagnification, kAttrRotationZ, kAttrAmplitude}},
  {ParamSubject::kBump, kBumpBumps, 29000, 3, {kAttrMagnification, kAttrRotationZ, kAttrAmplitude}},
  {ParamSubject::kBump, kBumpMap, 29009, 4, {kAttrMagnification, kAttrRotationZ, kAttrPictureMapping, kAttrAmplitude}},
  {ParamSubject::kColor, kColorGradientWash, 29021, 1, {kAttrWashType}},
  {ParamSubject::kColor, kColorClouds, 29024, 4, {kAttrMagnification, kAttrRotationZ, kAttrTurbulence, kAttrVariance}},
  {ParamSubject::kColor, kColorWood, 29036, 4, {kAttrMagnification, kAttrRotationZ, kAttrTurbulence, kAttrVariance}},
  {ParamSubject::kColor, kColorMarble, 29048, 5, {kAttrVariation, kAttrMagnification, kAttrRotationZ, kAttrTurbulence, kAttrVariance}},
  {ParamSubject::kColor, kColorCheckers, 29063, 5, {kAttrMagnification, kAttrRotationZ, kAttrContrast, kAttrTurbulence, kAttrVariance}},
  {ParamSubject::kColor, kColorSpots, 29078, 2, {kAttrMagnification, kAttrRotationZ}},
  {ParamSubject::kColor, kColorAgate, 29084, 2, {kAttrMagnification, kAttrRotationZ}},
  {ParamSubject::kColor, kColorGranite, 29090, 2, {kAttrMagnification, kAttrRotationZ}},
};
// clang-format on

// The groups follow each other through the table's 53 descriptions, each
// naming a distinct kind and no attribute twice.
consteval bool paramGroupsTile() {
  int32_t next = kFirstParamStringId;
  for (size_t i = 0; i < std::size(kParamGroups); ++i) {
    const ParamGroup &g = kParamGroups[i];
    if (g.firstTitle != next || g.count < 1 || g.count > 5) return false;
    next += 3 * g.count;
    for (size_t j = 0; j < i; ++j)
      if (kParamGroups[j].subject == g.subject && kParamGroups[j].kind == g.kind) return false;
    for (int16_t a = 0; a < g.count; ++a)
      for (int16_t b = 0; b < a; ++b)
        if (g.attrs[a] != kNoAttr && g.attrs[a] == g.attrs[b]) return false;
  }
  return next == kFirstParamStringId + 3 * 53;
}
static_assert(paramGroupsTile(), "53 descriptions, 28937..29095, in groups of distinct kinds");

// The group that describes a kind (the kind is ignored for the lighting), or null.
constexpr const ParamGroup *paramGroupOf(ParamSubject subject, int kind) {
  for (const ParamGroup &g : kParamGroups)
    if (g.subject == subject && (subject == ParamSubject::kLighting || g.kind == kind)) return &g;
  return nullptr;
}

// The title id of the group's description of an attribute, or 0.
constexpr int32_t paramTitleOf(const ParamGroup &group, int id) {
  for (int16_t i = 0; i < group.count; ++i)
    if (group.attrs[i] == id) return group.firstTitle + 3 * i;
  return 0;
}

} // namespace qx
