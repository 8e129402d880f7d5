// The numbers that the public header publishes as QX_ constants are those of
// the library's own tables: each constant is pinned here to its value in
// frame/kinds.h, and the attribute ids, kinds and modes that the tables list
// each have their constant.

#include "frame/attr_table.h"
#include "frame/kinds.h"

#include "qx32100.h"

#include <cstddef>

namespace qx {
namespace {

// Compares numbers while compiling and leaves nothing to run: a mismatch stops the build. The
// tables pair a public constant with its internal counterpart, and the assertions at the end pass
// them to two consteval checks. One check compares the two numbers of a row; the other looks at
// the internal numbers alone and asks that they fill a range without gaps or repeats. Where a
// table passes both, its public numbers fill the range too. Changing a number on one side only
// therefore fails here.
struct Pin {
  int published;
  int internal;
};

// Gives false at the first pair that differs, so a single row {3, 4} fails the assertion. Row
// order and repeats make no difference to it, and a number without a row goes unnoticed;
// coversRange finds those.
template <size_t N> consteval bool pinned(const Pin (&pins)[N]) {
  for (const Pin &p : pins)
    if (p.published != p.internal) return false;
  return true;
}

// Whether the pins name every value first..last once each.
template <size_t N> consteval bool coversRange(const Pin (&pins)[N], int first, int last) {
  // Both ends belong to the range. For light states 0 and 1 the loop runs twice and finds one row
  // each time, and the size test then compares 2 rows with 1 - 0 + 1 = 2.
  for (int v = first; v <= last; ++v) {
    int n = 0;
    // The comparison adds 1 for a match and 0 otherwise, so n is the number of rows holding v.
    for (const Pin &p : pins) n += p.internal == v;
    // Zero means that v has no row, two or more that it is listed again.
    if (n != 1) return false;
  }
  // Rows outside the range are not counted by the loop. Values {0, 1, 5} checked against 0..1 get
  // this far and fail here, 3 rows against 2.
  return N == static_cast<size_t>(last - first + 1);
}

// The 67 rows stand for the ids 0 to 66, so kAttrCount has to be 67. Rows may come in any order,
// since the checks go by value.
constexpr Pin kAttrPins[] = {
    {QX_ATTR_NAME, kAttrName},
    {QX_ATTR_USER_VALUE_1, kAttrUserValue1},
    {QX_ATTR_USER_VALUE_2, kAttrUserValue2},
    {QX_ATTR_USER_VALUE_3, kAttrUserValue3},
    {QX_ATTR_USER_VALUE_4, kAttrUserValue4},
    {QX_ATTR_USER_VALUE_5, kAttrUserValue5},
    {QX_ATTR_ROTATION_X, kAttrRotationX},
    {QX_ATTR_ROTATION_Y, kAttrRotationY},
    {QX_ATTR_ROTATION_Z, kAttrRotationZ},
    {QX_ATTR_SCALE_X, kAttrScaleX},
    {QX_ATTR_SCALE_Y, kAttrScaleY},
    {QX_ATTR_SCALE_Z, kAttrScaleZ},
    {QX_ATTR_SCALE_XYZ, kAttrScaleXYZ},
    {QX_ATTR_TRANSLATE_X, kAttrTranslateX},
    {QX_ATTR_TRANSLATE_Y, kAttrTranslateY},
    {QX_ATTR_TRANSLATE_Z, kAttrTranslateZ},
    {QX_ATTR_TURBULENCE, kAttrTurbulence},
    {QX_ATTR_VARIANCE, kAttrVariance},
    {QX_ATTR_CONTRAST, kAttrContrast},
    {QX_ATTR_COLOR_KIND, kAttrColorKind},
    {QX_ATTR_TRANSFER_MODE, kAttrTransferMode},
    {QX_ATTR_FOREGROUND, kAttrForeColor},
    {QX_ATTR_FOREGROUND_RED, kAttrForeRed},
    {QX_ATTR_FOREGROUND_GREEN, kAttrForeGreen},
    {QX_ATTR_FOREGROUND_BLUE, kAttrForeBlue},
    {QX_ATTR_FOREGROUND_ALPHA, kAttrForeAlpha},
    {QX_ATTR_BACKGROUND, kAttrBackColor},
    {QX_ATTR_BACKGROUND_RED, kAttrBackRed},
    {QX_ATTR_BACKGROUND_GREEN, kAttrBackGreen},
    {QX_ATTR_BACKGROUND_BLUE, kAttrBackBlue},
    {QX_ATTR_BACKGROUND_ALPHA, kAttrBackAlpha},
    {QX_ATTR_PICTURE_MAPPING, kAttrPictureMapping},
    {QX_ATTR_PIN_COLOR_LEFT, kAttrPinColorLeft},
    {QX_ATTR_PIN_COLOR_RIGHT, kAttrPinColorRight},
    {QX_ATTR_PIN_TRANSPARENCY_LEFT, kAttrPinTransparencyLeft},
    {QX_ATTR_PIN_TRANSPARENCY_RIGHT, kAttrPinTransparencyRight},
    {QX_ATTR_PIN_LOCATION, kAttrPinLocation},
    {QX_ATTR_BUMP_KIND, kAttrBumpKind},
    {QX_ATTR_AMPLITUDE, kAttrAmplitude},
    {QX_ATTR_FREQUENCY, kAttrFrequency},
    {QX_ATTR_PHASE, kAttrPhase},
    {QX_ATTR_ROUGHNESS, kAttrRoughness},
    {QX_ATTR_BRILLIANCE, kAttrBrilliance},
    {QX_ATTR_AMBIENT, kAttrAmbient},
    {QX_ATTR_METALLICITY, kAttrMetallicity},
    {QX_ATTR_LIGHT_STATE, kAttrLightState},
    {QX_ATTR_LIGHT_TYPE, kAttrLightType},
    {QX_ATTR_LIGHT_LOCATION, kAttrLightLocation},
    {QX_ATTR_LIGHT_LOCATION_X, kAttrLightLocationX},
    {QX_ATTR_LIGHT_LOCATION_Y, kAttrLightLocationY},
    {QX_ATTR_LIGHT_LOCATION_Z, kAttrLightLocationZ},
    {QX_ATTR_LIGHT_COLOR, kAttrLightColor},
    {QX_ATTR_LIGHT_RED, kAttrLightRed},
    {QX_ATTR_LIGHT_GREEN, kAttrLightGreen},
    {QX_ATTR_LIGHT_BLUE, kAttrLightBlue},
    {QX_ATTR_LIGHT_ANGLE, kAttrLightAngle},
    {QX_ATTR_LIGHT_DIFFUSE, kAttrLightDiffuse},
    {QX_ATTR_LIGHT_SPECULAR, kAttrLightSpecular},
    {QX_ATTR_LIGHT_RANDOMNESS, kAttrLightRandomness},
    {QX_ATTR_BEVEL_WIDTH, kAttrBevelWidth},
    {QX_ATTR_GEOMETRY, kAttrGeometry},
    {QX_ATTR_VARIATION, kAttrVariation},
    {QX_ATTR_MAGNIFICATION, kAttrMagnification},
    {QX_ATTR_WASH_TYPE, kAttrWashType},
    {QX_ATTR_TILING, kAttrTiling},
    {QX_ATTR_PICTURE_FILE, kAttrPictureFile},
    {QX_ATTR_ALL_RANDOMNESS, kAttrAllRandomness},
};

// Checked for equal values only, so the rows need not be consecutive or complete. A new colour
// kind causes no error from this table until it has a row.
constexpr Pin kColorKindPins[] = {
    {QX_COLOR_KIND_NONE, kColorNone},
    {QX_COLOR_KIND_SOLID, kColorSolid},
    {QX_COLOR_KIND_CLOUDS, kColorClouds},
    {QX_COLOR_KIND_MARBLE, kColorMarble},
    {QX_COLOR_KIND_WOOD, kColorWood},
    {QX_COLOR_KIND_CHECKERS, kColorCheckers},
    {QX_COLOR_KIND_SPOTS, kColorSpots},
    {QX_COLOR_KIND_AGATE, kColorAgate},
    {QX_COLOR_KIND_GRANITE, kColorGranite},
    {QX_COLOR_KIND_GRADIENT_WASH, kColorGradientWash},
    {QX_COLOR_KIND_IMAGE_MAP, kColorImageMap},
    {QX_COLOR_KIND_FILTER, kColorFilter},
    {QX_COLOR_KIND_LAYER_OFF, kColorLayerOff},
    {QX_COLOR_KIND_SQUARED_SINES, kColorSquaredSines},
    {QX_COLOR_KIND_SPHERICAL_RINGS, kColorSphericalRings},
    {QX_COLOR_KIND_RIDGED_MULTIFRACTAL, kColorRidgedMultifractal},
    {QX_COLOR_KIND_COSINE_LOBES, kColorCosineLobes},
    {QX_COLOR_KIND_POWERED_NOISE, kColorPoweredNoise},
    {QX_COLOR_KIND_RANDOM_GRAIN, kColorRandomGrain},
    {QX_COLOR_KIND_CELLULAR, kColorCellular},
    {QX_COLOR_KIND_VECTOR_NOISE, kColorVectorNoise},
};

// As with the colour kinds, only the values are compared, and a new bump kind has to be entered by
// hand.
constexpr Pin kBumpKindPins[] = {
    {QX_BUMP_KIND_NONE, kBumpNone},
    {QX_BUMP_KIND_WAVES, kBumpWaves},
    {QX_BUMP_KIND_RIPPLES, kBumpRipples},
    {QX_BUMP_KIND_WRINKLES, kBumpWrinkles},
    {QX_BUMP_KIND_BUMPS, kBumpBumps},
    {QX_BUMP_KIND_DENTS, kBumpDents},
    {QX_BUMP_KIND_BUMP_MAP, kBumpMap},
    {QX_BUMP_KIND_CELLULAR, kBumpCellular},
    {QX_BUMP_KIND_COSINE_LOBES, kBumpCosineLobes},
};

// Five rows, so kGeometryFrame must be kGeometryFlat + 4, with the other three values between
// them.
constexpr Pin kGeometryPins[] = {
    {QX_GEOMETRY_FLAT, kGeometryFlat},       {QX_GEOMETRY_BEVEL, kGeometryBevel},
    {QX_GEOMETRY_ROUNDED, kGeometryRounded}, {QX_GEOMETRY_SIDE_WALLS, kGeometrySideWalls},
    {QX_GEOMETRY_FRAME, kGeometryFrame},
};

// The twelve rows must match kTransferModeCount - kTransferOff, the size of the asserted range.
constexpr Pin kTransferPins[] = {
    {QX_TRANSFER_OFF, kTransferOff},
    {QX_TRANSFER_REPLACE, kTransferReplace},
    {QX_TRANSFER_BLEND_75, kTransferBlend75},
    {QX_TRANSFER_BLEND_50, kTransferBlend50},
    {QX_TRANSFER_BLEND_25, kTransferBlend25},
    {QX_TRANSFER_ADD, kTransferAdd},
    {QX_TRANSFER_SUBTRACT, kTransferSubtract},
    {QX_TRANSFER_ADD_GREY, kTransferAddGrey},
    {QX_TRANSFER_SUBTRACT_GREY, kTransferSubtractGrey},
    {QX_TRANSFER_ADD_OFFSET, kTransferAddOffset},
    {QX_TRANSFER_HUE_SHIFT, kTransferHueShift},
    {QX_TRANSFER_MULTIPLY, kTransferMultiply},
};

// Fifteen rows, so kWashLowerRightRadial has to be kWashSolid + 14.
constexpr Pin kWashPins[] = {
    {QX_WASH_SOLID, kWashSolid},
    {QX_WASH_RIGHT, kWashRight},
    {QX_WASH_LEFT, kWashLeft},
    {QX_WASH_DOWN, kWashDown},
    {QX_WASH_UP, kWashUp},
    {QX_WASH_ANGULAR, kWashAngular},
    {QX_WASH_RADIAL, kWashRadial},
    {QX_WASH_UP_RIGHT, kWashUpRight},
    {QX_WASH_UP_LEFT, kWashUpLeft},
    {QX_WASH_DOWN_RIGHT, kWashDownRight},
    {QX_WASH_DOWN_LEFT, kWashDownLeft},
    {QX_WASH_UP_LEFT_RADIAL, kWashUpLeftRadial},
    {QX_WASH_UP_RIGHT_RADIAL, kWashUpRightRadial},
    {QX_WASH_LOWER_LEFT_RADIAL, kWashLowerLeftRadial},
    {QX_WASH_LOWER_RIGHT_RADIAL, kWashLowerRightRadial},
};

// The names need not agree in spelling, as CENTER and Centre show; pairs are matched by hand and
// compared by value.
constexpr Pin kMappingPins[] = {
    {QX_MAPPING_STRETCH, kMappingStretch},
    {QX_MAPPING_CENTER, kMappingCentre},
    {QX_MAPPING_TILE, kMappingTile},
};

constexpr Pin kMarblePins[] = {
    {QX_MARBLE_SHARP_BANDS, kMarbleSharpBands},
    {QX_MARBLE_CLOUDY_STREAKS, kMarbleCloudyStreaks},
    {QX_MARBLE_WHISPY_SPLOTCHES, kMarbleWhispySplotches},
};

constexpr Pin kLightStatePins[] = {
    {QX_LIGHT_OFF, kLightOff},
    {QX_LIGHT_ON, kLightOn},
};

constexpr Pin kViewPins[] = {
    {QX_VIEW_ALL, kViewAll},
    {QX_VIEW_FROM_CURRENT, kViewFromCurrent},
    {QX_VIEW_CURRENT, kViewCurrent},
};

// Listed from bump to lights, while the range is asserted from kScopeLights up to kScopeBump; row
// order does not matter.
constexpr Pin kScopePins[] = {
    {QX_SCOPE_BUMP, kScopeBump},
    {QX_SCOPE_GLOBAL, kScopeGlobal},
    {QX_SCOPE_LIGHTS, kScopeLights},
};

constexpr Pin kTypePins[] = {
    {QX_TYPE_INT16, kAttrInt16},
    {QX_TYPE_DOUBLE, kAttrDouble},
    {QX_TYPE_POINT3, kAttrPoint3},
    {QX_TYPE_RGBA, kAttrRgba},
};

// The selectors that TextureInfo switches on. They are numbered from 1, so the range takes its
// lower bound from the first selector: 4 - 1 + 1 = 4 rows.
constexpr Pin kInfoPins[] = {
    {QX_INFO_AUTO_COLOR_FLAG, kInfoAutoColorFlag},
    {QX_INFO_HOST_HANDLE, kInfoHostHandle},
    {QX_INFO_CURRENT_LAYER, kInfoCurrentLayer},
    {QX_INFO_VIEW_MODE, kInfoViewMode},
};

// Totals rather than a numbered series, so there is no range to cover.
constexpr Pin kCountPins[] = {
    {QX_ATTR_COUNT, kAttrCount},
    {QX_COLOR_KIND_COUNT, kColorKindCount},
    {QX_BUMP_KIND_COUNT, kBumpKindCount},
};

} // namespace

// The upper bound follows kAttrCount: raising the count to 68 without a new row fails at id 67,
// where no row matches.
static_assert(pinned(kAttrPins) && coversRange(kAttrPins, 0, kAttrCount - 1),
              "a constant for every attribute id, of its value");
static_assert(pinned(kColorKindPins));
static_assert(pinned(kBumpKindPins));
static_assert(pinned(kGeometryPins) && coversRange(kGeometryPins, kGeometryFlat, kGeometryFrame));
static_assert(pinned(kTransferPins) &&
              coversRange(kTransferPins, kTransferOff, kTransferModeCount - 1));
// The upper bound is a named wash, not a count. A row for a wash numbered after it fails by size,
// 16 rows against 15, until the bound is moved.
static_assert(pinned(kWashPins) && coversRange(kWashPins, kWashSolid, kWashLowerRightRadial));
static_assert(pinned(kMappingPins) && coversRange(kMappingPins, kMappingStretch, kMappingTile));
static_assert(pinned(kMarblePins) &&
              coversRange(kMarblePins, kMarbleSharpBands, kMarbleWhispySplotches));
static_assert(pinned(kLightStatePins) && coversRange(kLightStatePins, kLightOff, kLightOn));
static_assert(pinned(kViewPins) && coversRange(kViewPins, kViewAll, kViewModeCount - 1));
// The lower bound must come first. Swapped, the loop would not run and the size would be -1 cast
// to size_t, which three rows cannot equal.
static_assert(pinned(kScopePins) && coversRange(kScopePins, kScopeLights, kScopeBump));
static_assert(pinned(kTypePins) && coversRange(kTypePins, kAttrInt16, kAttrRgba));
static_assert(pinned(kInfoPins) && coversRange(kInfoPins, kInfoAutoColorFlag, kInfoViewMode));
static_assert(pinned(kCountPins));

} // namespace qx
