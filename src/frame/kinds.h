// Every number of the texture model in one place: the scopes and attribute
// ids, the colour and bump shader kinds, geometries, transfer modes, view
// modes, wash types, picture mappings, marble types, light states and the
// states of a drawing. Each value has the name the library gives it and a
// label of what it does: the name itself, or where the name does not tell
// it apart ("None", "Unused", "-", a name that another value bears too) a
// description, for tools that show the values to a user.
//
// The public header publishes the same numbers as QX_ constants; static
// assertions (frame/public_numbers.cpp) pin each one to its value here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace qx {

// A value of an enumeration, its name and its label.
struct NamedNumber {
  int16_t value;
  const char *name;  // the library's name for the value
  const char *label; // what it does: the name, unless that does not tell it apart
};

// Whether a table lists distinct values, each with a name and a label.
template <size_t N> constexpr bool tableIsComplete(const NamedNumber (&rows)[N]) {
  for (size_t i = 0; i < N; ++i) {
    if (!rows[i].name || !rows[i].label || !*rows[i].name || !*rows[i].label) return false;
    for (size_t j = 0; j < i; ++j)
      if (rows[j].value == rows[i].value) return false;
  }
  return true;
}

// Whether the rows hold the values first, first + 1, ... in order, so that a
// value indexes its row (value - first).
template <size_t N> constexpr bool rowsFollow(const NamedNumber (&rows)[N], int16_t first) {
  for (size_t i = 0; i < N; ++i)
    if (rows[i].value != first + static_cast<int>(i)) return false;
  return tableIsComplete(rows);
}

// ---- scopes ------------------------------------------------------------------
// Where an attribute lives: a colour layer by its index (0 and above), or one
// of these.

inline constexpr int16_t kScopeBump = -1;   // the bump layer
inline constexpr int16_t kScopeGlobal = -2; // the texture as a whole
inline constexpr int16_t kScopeLights = -3; // the lighting and the three lights

// ---- attribute ids -------------------------------------------------------------

enum AttrId : int16_t {
  kAttrName = 0,
  kAttrUserValue1 = 1,
  kAttrUserValue2 = 2,
  kAttrUserValue3 = 3,
  kAttrUserValue4 = 4,
  kAttrUserValue5 = 5,
  kAttrRotationX = 6,
  kAttrRotationY = 7,
  kAttrRotationZ = 8,
  kAttrScaleX = 9,
  kAttrScaleY = 10,
  kAttrScaleZ = 11,
  kAttrScaleXYZ = 12,
  kAttrTranslateX = 13,
  kAttrTranslateY = 14,
  kAttrTranslateZ = 15,
  kAttrTurbulence = 16,
  kAttrVariance = 17,
  kAttrContrast = 18,
  kAttrColorKind = 19,
  kAttrTransferMode = 20,
  kAttrForeColor = 21,
  kAttrForeRed = 22,
  kAttrForeGreen = 23,
  kAttrForeBlue = 24,
  kAttrForeAlpha = 25,
  kAttrBackColor = 26,
  kAttrBackRed = 27,
  kAttrBackGreen = 28,
  kAttrBackBlue = 29,
  kAttrBackAlpha = 30,
  kAttrPictureMapping = 31,
  kAttrPinColorLeft = 32,
  kAttrPinColorRight = 33,
  kAttrPinTransparencyLeft = 34,
  kAttrPinTransparencyRight = 35,
  kAttrPinLocation = 36,
  kAttrBumpKind = 37,
  kAttrAmplitude = 38,
  kAttrFrequency = 39,
  kAttrPhase = 40,
  kAttrRoughness = 41,
  kAttrBrilliance = 42,
  kAttrAmbient = 43,
  kAttrMetallicity = 44,
  kAttrLightState = 45,
  kAttrLightType = 46,
  kAttrLightLocation = 47,
  kAttrLightLocationX = 48,
  kAttrLightLocationY = 49,
  kAttrLightLocationZ = 50,
  kAttrLightColor = 51,
  kAttrLightRed = 52,
  kAttrLightGreen = 53,
  kAttrLightBlue = 54,
  kAttrLightAngle = 55,
  kAttrLightDiffuse = 56,
  kAttrLightSpecular = 57,
  kAttrLightRandomness = 58,
  kAttrBevelWidth = 59,
  kAttrGeometry = 60,
  kAttrVariation = 61,
  kAttrMagnification = 62,
  kAttrWashType = 63,
  kAttrTiling = 64,
  kAttrPictureFile = 65,
  kAttrAllRandomness = 66,
  kAttrCount = 67, // ids 0..66
};

// Names as QX_GetAttrName answers them; ids 65 and 66 have none (null), and
// their labels name them.
struct AttrName {
  int16_t id;
  const char *name;
  const char *label;
};

inline constexpr AttrName kAttrNames[] = {
    {kAttrName, "Layer Name", "Layer Name"},
    {kAttrUserValue1, "User Value #1", "User Value #1"},
    {kAttrUserValue2, "User Value #2", "User Value #2"},
    {kAttrUserValue3, "User Value #3", "User Value #3"},
    {kAttrUserValue4, "User Value #4", "User Value #4"},
    {kAttrUserValue5, "User Value #5", "User Value #5"},
    {kAttrRotationX, "Rotation (X)", "Rotation (X)"},
    {kAttrRotationY, "Rotation (Y)", "Rotation (Y)"},
    {kAttrRotationZ, "Rotation (Z)", "Rotation (Z)"},
    {kAttrScaleX, "Scale (X)", "Scale (X)"},
    {kAttrScaleY, "Scale (Y)", "Scale (Y)"},
    {kAttrScaleZ, "Scale (Z)", "Scale (Z)"},
    {kAttrScaleXYZ, "Scale (XYZ)", "Scale (XYZ)"},
    {kAttrTranslateX, "Translate (X)", "Translate (X)"},
    {kAttrTranslateY, "Translate (Y)", "Translate (Y)"},
    {kAttrTranslateZ, "Translate (Z)", "Translate (Z)"},
    {kAttrTurbulence, "Turbulence", "Turbulence"},
    {kAttrVariance, "Variance", "Variance"},
    {kAttrContrast, "Contrast", "Contrast"},
    {kAttrColorKind, "Color Shader Type", "Color Shader Type"},
    {kAttrTransferMode, "Transfer Mode", "Transfer Mode"},
    {kAttrForeColor, "Forground Color", "Forground Color"},
    {kAttrForeRed, "Forground Color (Red)", "Forground Color (Red)"},
    {kAttrForeGreen, "Forground Color (Green)", "Forground Color (Green)"},
    {kAttrForeBlue, "Forground Color (Blue)", "Forground Color (Blue)"},
    {kAttrForeAlpha, "Forground Color (Alpha)", "Forground Color (Alpha)"},
    {kAttrBackColor, "Background Color", "Background Color"},
    {kAttrBackRed, "Background Color (Red)", "Background Color (Red)"},
    {kAttrBackGreen, "Background Color (Green)", "Background Color (Green)"},
    {kAttrBackBlue, "Background Color (Blue)", "Background Color (Blue)"},
    {kAttrBackAlpha, "Background Color (Alpha)", "Background Color (Alpha)"},
    {kAttrPictureMapping, "Picture Mapping Mode", "Picture Mapping Mode"},
    {kAttrPinColorLeft, "Pin Color (Left)", "Pin Color (Left)"},
    {kAttrPinColorRight, "Pin Color (Right)", "Pin Color (Right)"},
    {kAttrPinTransparencyLeft, "Pin Transparancy (Left)", "Pin Transparancy (Left)"},
    {kAttrPinTransparencyRight, "Pin Transparancy (Right)", "Pin Transparancy (Right)"},
    {kAttrPinLocation, "Pin Location", "Pin Location"},
    {kAttrBumpKind, "Bump Shader Type", "Bump Shader Type"},
    {kAttrAmplitude, "Amplitude", "Amplitude"},
    {kAttrFrequency, "Frequency", "Frequency"},
    {kAttrPhase, "Phase", "Phase"},
    {kAttrRoughness, "Roughness", "Roughness"},
    {kAttrBrilliance, "Brilliance", "Brilliance"},
    {kAttrAmbient, "Ambient Light", "Ambient Light"},
    {kAttrMetallicity, "Metallicity", "Metallicity"},
    {kAttrLightState, "State (0=off 1=on)", "State (0=off 1=on)"},
    {kAttrLightType, "Type", "Type"},
    {kAttrLightLocation, "Location", "Location"},
    {kAttrLightLocationX, "Location (X)", "Location (X)"},
    {kAttrLightLocationY, "Location (Y)", "Location (Y)"},
    {kAttrLightLocationZ, "Location (Z)", "Location (Z)"},
    {kAttrLightColor, "Color", "Color"},
    {kAttrLightRed, "Color (Red)", "Color (Red)"},
    {kAttrLightGreen, "Color (Green)", "Color (Green)"},
    {kAttrLightBlue, "Color (Blue)", "Color (Blue)"},
    {kAttrLightAngle, "Angle", "Angle"},
    {kAttrLightDiffuse, "Diffuse", "Diffuse"},
    {kAttrLightSpecular, "Specular", "Specular"},
    {kAttrLightRandomness, "Randomness", "Randomness"},
    {kAttrBevelWidth, "Bevel Width", "Bevel Width"},
    {kAttrGeometry, "Geometry Type", "Geometry Type"},
    {kAttrVariation, "Variation", "Variation"},
    {kAttrMagnification, "Magnification", "Magnification"},
    {kAttrWashType, "Wash Type", "Wash Type"},
    {kAttrTiling, "Tiling (0=off 1=on)", "Tiling (0=off 1=on)"},
    {kAttrPictureFile, nullptr, "Picture File"},
    {kAttrAllRandomness, nullptr, "Randomness (All Lights)"},
};

consteval bool attrNamesFollowIds() {
  for (size_t i = 0; i < std::size(kAttrNames); ++i) {
    const AttrName &row = kAttrNames[i];
    if (row.id != static_cast<int16_t>(i) || !row.label || !*row.label) return false;
    // The label is the name wherever there is one.
    if (row.name && std::string_view(row.name) != row.label) return false;
    for (size_t j = 0; j < i; ++j)
      if (std::string_view(kAttrNames[j].label) == row.label) return false;
  }
  return true;
}
static_assert(std::size(kAttrNames) == kAttrCount);
static_assert(attrNamesFollowIds(), "one row per id in id order, every label distinct");

// The name of an id as QX_GetAttrName answers it: null for 65, 66 and any id
// outside 0..66.
constexpr const char *attrName(int id) {
  return id >= 0 && id < kAttrCount ? kAttrNames[id].name : nullptr;
}
// The name, or the label of an id that has no name; null outside 0..66.
constexpr const char *attrLabel(int id) {
  return id >= 0 && id < kAttrCount ? kAttrNames[id].label : nullptr;
}

// ---- what a drawing reads ------------------------------------------------------
// The settings of a colour layer or the bump layer that drawing a layer of a
// kind reads, each standing for the attribute ids of its fields. A setting
// that a kind does not read never changes what the kind draws.

enum Reads : uint32_t {
  kReadsKind = 1u << 0,            // the shader type (19, 37)
  kReadsTransfer = 1u << 1,        // Transfer Mode (20)
  kReadsTransform = 1u << 2,       // Rotation, Scale (X, Y, XYZ), Translate, Magnification
  kReadsTurbulence = 1u << 3,      // 16
  kReadsVariance = 1u << 4,        // 17
  kReadsContrast = 1u << 5,        // 18
  kReadsForeColor = 1u << 6,       // 21..25
  kReadsColorMap = 1u << 7,        // the pins (32..36)
  kReadsVariation = 1u << 8,       // 61
  kReadsWashType = 1u << 9,        // 63
  kReadsTiling = 1u << 10,         // 64
  kReadsPicture = 1u << 11,        // the picture file (65)
  kReadsPictureMapping = 1u << 12, // 31
  kReadsAmplitude = 1u << 13,      // 38
  kReadsFrequency = 1u << 14,      // 39
  kReadsPhase = 1u << 15,          // 40
  kReadsScaleZ = 1u << 16,         // Scale (Z) (11): scaling is the last step into the
                                   // layer's space, so shaders of its x-y plane never see it
};

// ---- colour kinds ------------------------------------------------------------------

enum ColorKind : int16_t {
  kColorNone = 0,
  kColorSolid = 1,
  kColorClouds = 2,
  kColorMarble = 3,
  kColorWood = 4,
  kColorCheckers = 5,
  kColorSpots = 6,
  kColorAgate = 7,
  kColorGranite = 8,
  kColorGradientWash = 9,
  kColorImageMap = 10,
  kColorFilter = 11,
  kColorDash12 = 12,
  kColorLayerOff = 13,
  kColorDash14 = 14,
  kColorSquaredSines = 15,
  kColorSphericalRings = 16,
  kColorRidgedMultifractal = 17,
  kColorCosineLobes = 18,
  kColorPoweredNoise = 19,
  kColorRandomGrain = 20,
  kColorCellular = 21,
  kColorUnused22 = 22,
  kColorUnused23 = 23,
  kColorVectorNoise = 24,
  kColorUnused25 = 25,
  kColorUnused26 = 26,
  kColorKindCount = 27,     // kinds 0..26 have a name
  kColorFirstExtended = 15, // from here on the names are those of the bump kinds
};

// How the colour evaluation makes the colour of a layer of a kind.
enum class ColorMaking : uint8_t {
  kBlack,      // nothing: the layer paints opaque black under its transfer mode
  kSolid,      // turned into a gradient wash of its foreground colour
  kWash,       // the gradient wash
  kShader,     // the procedural path: the tiling passes and the kind's shader
  kShaderless, // the procedural path, whose dispatch runs nothing: opaque black
  kPicture,    // the pixels of the layer's picture
  kSkipped,    // not evaluated, not composited
};

struct ColorKindRow {
  int16_t kind;
  const char *name;  // as QX_GetColorLayerName answers it
  const char *label; // what it draws
  ColorMaking making;
  uint32_t reads; // Reads
};

// What every composited layer reads, and what every procedural shader reads
// besides its own parameters: the point in the layer's space, the colour map
// and the tiling passes.
inline constexpr uint32_t kReadsComposited = kReadsKind | kReadsTransfer;
inline constexpr uint32_t kReadsProcedural =
    kReadsComposited | kReadsTransform | kReadsScaleZ | kReadsColorMap | kReadsTiling;

// clang-format off
inline constexpr ColorKindRow kColorKinds[] = {
  {kColorNone,               "None",          "Black",               ColorMaking::kBlack,      kReadsComposited},
  {kColorSolid,              "Solid Color",   "Solid Color",         ColorMaking::kSolid,      kReadsComposited | kReadsForeColor},
  {kColorClouds,             "Clouds",        "Clouds",              ColorMaking::kShader,     kReadsProcedural | kReadsTurbulence | kReadsVariance},
  {kColorMarble,             "Marble",        "Marble",              ColorMaking::kShader,     kReadsProcedural | kReadsTurbulence | kReadsVariance | kReadsVariation},
  {kColorWood,               "Wood",          "Wood",                ColorMaking::kShader,     kReadsProcedural | kReadsTurbulence | kReadsVariance},
  {kColorCheckers,           "Checkers",      "Checkers",            ColorMaking::kShader,     kReadsProcedural | kReadsTurbulence | kReadsVariance | kReadsContrast},
  {kColorSpots,              "Spots",         "Spots",               ColorMaking::kShader,     kReadsProcedural},
  {kColorAgate,              "Agate",         "Agate",               ColorMaking::kShader,     kReadsProcedural | kReadsVariance},
  {kColorGranite,            "Granite",       "Granite",             ColorMaking::kShader,     kReadsProcedural},
  {kColorGradientWash,       "Gradient Wash", "Gradient Wash",       ColorMaking::kWash,       kReadsComposited | kReadsColorMap | kReadsWashType},
  {kColorImageMap,           "Image Map",     "Image Map",           ColorMaking::kPicture,    kReadsComposited | kReadsPicture | kReadsPictureMapping},
  {kColorFilter,             "Filter",        "Filter",              ColorMaking::kSkipped,    kReadsKind},
  {kColorDash12,             "-",             "Black",               ColorMaking::kBlack,      kReadsComposited},
  {kColorLayerOff,           "Layer Off",     "Layer Off",           ColorMaking::kSkipped,    kReadsKind},
  {kColorDash14,             "-",             "Black",               ColorMaking::kBlack,      kReadsComposited},
  {kColorSquaredSines,       "None",          "Squared Sines",       ColorMaking::kShader,     kReadsProcedural | kReadsTurbulence},
  {kColorSphericalRings,     "Waves",         "Spherical Rings",     ColorMaking::kShader,     kReadsProcedural | kReadsTurbulence},
  {kColorRidgedMultifractal, "Ripples",       "Ridged Multifractal", ColorMaking::kShader,     kReadsProcedural | kReadsTurbulence | kReadsContrast},
  {kColorCosineLobes,        "Wrinkles",      "Cosine Lobes",        ColorMaking::kShader,     (kReadsProcedural & ~kReadsScaleZ) | kReadsTurbulence | kReadsVariance | kReadsWashType},
  {kColorPoweredNoise,       "Bumps",         "Powered Noise",       ColorMaking::kShader,     kReadsProcedural | kReadsTurbulence | kReadsContrast},
  {kColorRandomGrain,        "Dents",         "Random Grain",        ColorMaking::kShader,     kReadsProcedural | kReadsVariance | kReadsContrast},
  {kColorCellular,           "Bump Map",      "Cellular",            ColorMaking::kShader,     kReadsProcedural | kReadsTurbulence | kReadsWashType},
  {kColorUnused22,           "Unused",        "Black",               ColorMaking::kShaderless, kReadsComposited},
  {kColorUnused23,           "Unused",        "Black",               ColorMaking::kShaderless, kReadsComposited},
  {kColorVectorNoise,        "Unused",        "Vector Noise",        ColorMaking::kShader,     kReadsComposited | kReadsTransform | kReadsScaleZ},
  {kColorUnused25,           "Unused",        "Black",               ColorMaking::kShaderless, kReadsComposited},
  {kColorUnused26,           "Unused",        "Black",               ColorMaking::kShaderless, kReadsComposited},
};
// clang-format on

consteval bool colorKindsInOrder() {
  for (size_t i = 0; i < std::size(kColorKinds); ++i)
    if (kColorKinds[i].kind != static_cast<int16_t>(i) || !kColorKinds[i].name ||
        !kColorKinds[i].label)
      return false;
  return true;
}
static_assert(std::size(kColorKinds) == kColorKindCount);
static_assert(colorKindsInOrder(), "one row per colour kind, in kind order");

// The row of a colour kind. Kinds beyond the table take the procedural path
// without a shader; negative kinds make nothing, as kind 0.
constexpr const ColorKindRow &colorKindRow(int kind) {
  if (kind >= kColorKindCount) return kColorKinds[kColorUnused26];
  if (kind < 0) return kColorKinds[kColorNone];
  return kColorKinds[kind];
}
// Whether the evaluation shades a layer of the kind by the procedural path
// (the tiling passes, the layer's matrices and the shader dispatch).
constexpr bool colorKindIsProcedural(int kind) {
  const ColorMaking m = colorKindRow(kind).making;
  return m == ColorMaking::kShader || m == ColorMaking::kShaderless;
}
// The name QX_GetColorLayerName answers; "" for a kind without one.
constexpr const char *colorKindName(int kind) {
  return kind >= 0 && kind < kColorKindCount ? kColorKinds[kind].name : "";
}

// ---- bump kinds --------------------------------------------------------------------

enum BumpKind : int16_t {
  kBumpNone = 0,
  kBumpWaves = 1,
  kBumpRipples = 2,
  kBumpWrinkles = 3,
  kBumpBumps = 4,
  kBumpDents = 5,
  kBumpMap = 6,
  kBumpUnused7 = 7,
  kBumpCellular = 8,
  kBumpCosineLobes = 9,
  kBumpUnused10 = 10,
  kBumpUnused11 = 11,
  kBumpKindCount = 12, // kinds 0..11 have a name
};

// How the lighting perturbs the normal for a bump kind.
enum class BumpMaking : uint8_t {
  kFlat,    // not at all
  kShader,  // the kind's shader, at the point in the bump layer's space
  kPicture, // from the brightness of the bump layer's picture
};

struct BumpKindRow {
  int16_t kind;
  const char *name;  // as QX_GetBumpLayerName answers it
  const char *label; // what it draws
  BumpMaking making;
  uint32_t reads; // Reads
};

// Every bump kind: the tiled lighting lights a tile as one point.
inline constexpr uint32_t kReadsBump = kReadsKind | kReadsTiling;
inline constexpr uint32_t kReadsRelief =
    kReadsBump | kReadsTransform | kReadsScaleZ | kReadsAmplitude;

// clang-format off
inline constexpr BumpKindRow kBumpKinds[] = {
  {kBumpNone,        "None",     "Flat",               BumpMaking::kFlat,    kReadsBump},
  {kBumpWaves,       "Waves",    "Waves",              BumpMaking::kShader,  kReadsRelief | kReadsFrequency | kReadsPhase},
  {kBumpRipples,     "Ripples",  "Ripples",            BumpMaking::kShader,  kReadsRelief | kReadsFrequency | kReadsPhase},
  {kBumpWrinkles,    "Wrinkles", "Wrinkles",           BumpMaking::kShader,  kReadsRelief},
  {kBumpBumps,       "Bumps",    "Bumps",              BumpMaking::kShader,  kReadsRelief},
  {kBumpDents,       "Dents",    "Dents",              BumpMaking::kShader,  kReadsRelief},
  {kBumpMap,         "Bump Map", "Bump Map",           BumpMaking::kPicture, kReadsBump | kReadsAmplitude | kReadsPicture | kReadsPictureMapping},
  {kBumpUnused7,     "Unused",   "Flat",               BumpMaking::kFlat,    kReadsBump},
  {kBumpCellular,    "Unused",   "Cellular Relief",    BumpMaking::kShader,  kReadsRelief | kReadsTurbulence | kReadsPictureMapping},
  {kBumpCosineLobes, "Unused",   "Cosine-Lobe Relief", BumpMaking::kShader,  kReadsRelief & ~kReadsScaleZ},
  {kBumpUnused10,    "Unused",   "Flat",               BumpMaking::kFlat,    kReadsBump},
  {kBumpUnused11,    "Unused",   "Flat",               BumpMaking::kFlat,    kReadsBump},
};
// clang-format on

consteval bool bumpKindsInOrder() {
  for (size_t i = 0; i < std::size(kBumpKinds); ++i)
    if (kBumpKinds[i].kind != static_cast<int16_t>(i) || !kBumpKinds[i].name ||
        !kBumpKinds[i].label)
      return false;
  return true;
}
static_assert(std::size(kBumpKinds) == kBumpKindCount);
static_assert(bumpKindsInOrder(), "one row per bump kind, in kind order");

// From kind 15 on the colour kinds bear the bump kinds' names in order.
consteval bool extendedKindsBearBumpNames() {
  for (int k = kColorFirstExtended; k < kColorKindCount; ++k)
    if (std::string_view(kColorKinds[k].name) != kBumpKinds[k - kColorFirstExtended].name)
      return false;
  return kColorKindCount - kColorFirstExtended == kBumpKindCount;
}
static_assert(extendedKindsBearBumpNames());

// The row of a bump kind; kinds outside the table perturb nothing, as kind 7.
constexpr const BumpKindRow &bumpKindRow(int kind) {
  return kind >= 0 && kind < kBumpKindCount ? kBumpKinds[kind] : kBumpKinds[kBumpUnused7];
}
// The name QX_GetBumpLayerName answers; "" for a kind without one.
constexpr const char *bumpKindName(int kind) {
  return kind >= 0 && kind < kBumpKindCount ? kBumpKinds[kind].name : "";
}

// ---- geometries ----------------------------------------------------------------------

// Geometry types; any other value is flat.
enum GeometryType : int16_t {
  kGeometryFlat = 0,
  kGeometryBevel = 1,
  kGeometryRounded = 2,
  kGeometrySideWalls = 3,
  kGeometryFrame = 4,
};

inline constexpr NamedNumber kGeometries[] = {
    {kGeometryFlat, "Flat", "Flat"},          {kGeometryBevel, "Bevel", "Bevel"},
    {kGeometryRounded, "Rounded", "Rounded"}, {kGeometrySideWalls, "Side Walls", "Side Walls"},
    {kGeometryFrame, "Frame", "Frame"},
};
static_assert(rowsFollow(kGeometries, kGeometryFlat));

// ---- transfer modes ------------------------------------------------------------------

// Transfer modes: how a layer colour S changes the working colour D.
enum TransferMode : int16_t {
  kTransferOff = -1,         // any negative mode: the layer is not composited
  kTransferReplace = 0,      // S, and D's alpha becomes S.a
  kTransferBlend75 = 1,      // D + (S - D) x 0.75
  kTransferBlend50 = 2,      // D + (S - D) x 0.5
  kTransferBlend25 = 3,      // D + (S - D) x 0.25
  kTransferAdd = 4,          // D + S, clamped
  kTransferSubtract = 5,     // D - S, clamped
  kTransferAddGrey = 6,      // D + mean of S, clamped
  kTransferSubtractGrey = 7, // D - mean of S, clamped
  kTransferAddOffset = 8,    // D + (S - 0.5), clamped
  kTransferHueShift = 9,     // D's hue turned by S's value
  kTransferMultiply = 10,    // D x S
  kTransferModeCount = 11,   // this and higher modes leave D unchanged
};

inline constexpr NamedNumber kTransferModes[] = {
    {kTransferReplace, "Replace", "Replace"},
    {kTransferBlend75, "Blend 75", "Blend 75"},
    {kTransferBlend50, "Blend 50", "Blend 50"},
    {kTransferBlend25, "Blend 25", "Blend 25"},
    {kTransferAdd, "Add", "Add"},
    {kTransferSubtract, "Subtract", "Subtract"},
    {kTransferAddGrey, "Add Grey", "Add Grey"},
    {kTransferSubtractGrey, "Subtract Grey", "Subtract Grey"},
    {kTransferAddOffset, "Add Offset", "Add Offset"},
    {kTransferHueShift, "Hue Shift", "Hue Shift"},
    {kTransferMultiply, "Multiply", "Multiply"},
};
static_assert(std::size(kTransferModes) == kTransferModeCount);
static_assert(rowsFollow(kTransferModes, kTransferReplace));

// ---- view modes ------------------------------------------------------------------------

// Which layers colour evaluation shows (QX_GetTextureInfo kind 4); any other
// value shows every layer and the lighting.
enum ViewMode : int16_t {
  kViewAll = 0,         // every layer and the lighting
  kViewFromCurrent = 1, // the current layer and the layers under it
  kViewCurrent = 2,     // the current layer alone
  kViewModeCount = 3,
};

inline constexpr NamedNumber kViewModes[] = {
    {kViewAll, "every layer and the lighting", "every layer and the lighting"},
    {kViewFromCurrent, "the current layer and the layers under it",
     "the current layer and the layers under it"},
    {kViewCurrent, "the current layer alone", "the current layer alone"},
};
static_assert(std::size(kViewModes) == kViewModeCount);
static_assert(rowsFollow(kViewModes, kViewAll));

// ---- wash types --------------------------------------------------------------------------

// The gradient of a gradient wash (Wash Type of kind 9); names from the
// wash menu of the parameter descriptions. Any other value gives no colour.
enum WashType : int16_t {
  kWashSolid = -1, // what a Solid Color layer becomes: the map's colour at 0
  kWashRight = 0,
  kWashLeft = 1,
  kWashDown = 2,
  kWashUp = 3,
  kWashAngular = 4,
  kWashRadial = 5,
  kWashUpRight = 6,
  kWashUpLeft = 7,
  kWashDownRight = 8,
  kWashDownLeft = 9,
  kWashUpLeftRadial = 10,
  kWashUpRightRadial = 11,
  kWashLowerLeftRadial = 12,
  kWashLowerRightRadial = 13,
};

inline constexpr NamedNumber kWashTypes[] = {
    {kWashSolid, "Solid Color", "Solid Color"},
    {kWashRight, "Right", "Right"},
    {kWashLeft, "Left", "Left"},
    {kWashDown, "Down", "Down"},
    {kWashUp, "Up", "Up"},
    {kWashAngular, "Angular", "Angular"},
    {kWashRadial, "Radial", "Radial"},
    {kWashUpRight, "Up-Right", "Up-Right"},
    {kWashUpLeft, "Up-Left", "Up-Left"},
    {kWashDownRight, "Down-Right", "Down-Right"},
    {kWashDownLeft, "Down-Left", "Down-Left"},
    {kWashUpLeftRadial, "Up-Left Radial", "Up-Left Radial"},
    {kWashUpRightRadial, "Up-Right Radial", "Up-Right Radial"},
    {kWashLowerLeftRadial, "Lower-Left Radial", "Lower-Left Radial"},
    {kWashLowerRightRadial, "Lower-Right Radial", "Lower-Right Radial"},
};
static_assert(rowsFollow(kWashTypes, kWashSolid));

// What the Wash Type selects in the kinds that read it as a sub-mode: how
// the cosine lobes (kind 18) combine, and which cellular pattern kind 21
// draws. Other values give t = 0 and t = 0.5.
enum LobeMode : int16_t {
  kLobesAdded = 1,   // A + B
  kLobesOpposed = 2, // 0.5 + A / 2 - B / 2
};

inline constexpr NamedNumber kLobeModes[] = {
    {kLobesAdded, "Lobes Added", "Lobes Added"},
    {kLobesOpposed, "Lobes Opposed", "Lobes Opposed"},
};
static_assert(rowsFollow(kLobeModes, kLobesAdded));

enum CellPattern : int16_t {
  kCellNearest = 0,        // the squared distance to the nearest feature point
  kCellSecond = 1,         // ... to the second nearest
  kCellEdges = 2,          // the difference of their distances
  kCellNearestOctaves = 3, // the first, in three octaves
  kCellSecondOctaves = 4,  // the second, in three octaves
  kCellEdgesOctaves = 5,   // the third, in three octaves
  kCellFlat = 6,           // one value per cell
};

inline constexpr NamedNumber kCellPatterns[] = {
    {kCellNearest, "Nearest", "Nearest"},
    {kCellSecond, "Second Nearest", "Second Nearest"},
    {kCellEdges, "Edges", "Edges"},
    {kCellNearestOctaves, "Nearest in Octaves", "Nearest in Octaves"},
    {kCellSecondOctaves, "Second Nearest in Octaves", "Second Nearest in Octaves"},
    {kCellEdgesOctaves, "Edges in Octaves", "Edges in Octaves"},
    {kCellFlat, "Flat Cells", "Flat Cells"},
};
static_assert(rowsFollow(kCellPatterns, kCellNearest));

// ---- picture mappings --------------------------------------------------------------------

// How a picture is laid onto its picture map (Picture Mapping Mode of kind
// 10 and bump kind 6); names from the image-mapping menu. Any other value
// draws nothing.
enum PictureMapping : int16_t {
  kMappingTileToo = -1, // the same as kMappingTile
  kMappingStretch = 0,  // the picture scaled over the whole map
  kMappingCentre = 1,   // unscaled and centred; black beyond the picture
  kMappingTile = 2,     // unscaled, repeated from the top-left corner
};

inline constexpr NamedNumber kPictureMappings[] = {
    {kMappingStretch, "Stretch Image", "Stretch Image"},
    {kMappingCentre, "Center Image on Grey", "Center Image on Grey"},
    {kMappingTile, "Tile Image", "Tile Image"},
};
static_assert(rowsFollow(kPictureMappings, kMappingStretch));

// What the Picture Mapping Mode selects in the cellular relief (bump kind
// 8); other values leave the normal as it is.
inline constexpr NamedNumber kReliefModes[] = {
    {0, "Cones", "Cones"},
    {1, "Cones in Octaves", "Cones in Octaves"},
    {2, "Walled Cones", "Walled Cones"},
    {3, "Walled Cones in Octaves", "Walled Cones in Octaves"},
    {4, "Ridges", "Ridges"},
    {5, "Ridges in Octaves", "Ridges in Octaves"},
};
static_assert(rowsFollow(kReliefModes, 0));

// ---- marble types ------------------------------------------------------------------------

// The Variation of a marble layer (kind 3); names from the marble menu.
// Values above 2 draw as 2, below 0 as 0.
enum MarbleType : int16_t {
  kMarbleSharpBands = 0,
  kMarbleCloudyStreaks = 1,
  kMarbleWhispySplotches = 2,
};

inline constexpr NamedNumber kMarbleTypes[] = {
    {kMarbleSharpBands, "Sharp Bands", "Sharp Bands"},
    {kMarbleCloudyStreaks, "Cloudy Streaks", "Cloudy Streaks"},
    {kMarbleWhispySplotches, "Whispy Splotches", "Whispy Splotches"},
};
static_assert(rowsFollow(kMarbleTypes, kMarbleSharpBands));

// ---- light states ------------------------------------------------------------------------

// A light's State; any value but 0 is on. The names are those of the
// attribute's own name, "State (0=off 1=on)".
enum LightState : int16_t {
  kLightOff = 0,
  kLightOn = 1,
};

inline constexpr NamedNumber kLightStates[] = {
    {kLightOff, "off", "off"},
    {kLightOn, "on", "on"},
};
static_assert(rowsFollow(kLightStates, kLightOff));

// ---- texture information ---------------------------------------------------------------

// What QX_GetTextureInfo answers.
enum TextureInfoKind : int16_t {
  kInfoAutoColorFlag = 1, // the address of a layer's auto-colour flag
  kInfoHostHandle = 2,    // a layer's host handle
  kInfoCurrentLayer = 3,  // the address of the current layer index
  kInfoViewMode = 4,      // the address of the layer view mode
};

// ---- drawing states ------------------------------------------------------------------------

// RenderState::drawing: whether a drawing is in progress on a prepared texture.
enum DrawingState : int16_t {
  kDrawingIdle = 0,           // none; the next continued or strip drawing starts from the top
  kDrawingIncremental = 1,    // a continued or strip drawing is in progress
  kDrawingThreads = 2,        // a drawing on several threads runs
  kDrawingThreadsCleanup = 3, // ... and QX_RenderCleanup, called meanwhile, waits for its end
};

} // namespace qx
