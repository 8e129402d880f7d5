// The description of an attribute for a kind at a scope: what moves comes
// from the attribute table's cells, what is read from the kinds' tables, the
// title and menu from the parameter descriptions' groups.

#include "frame/attr_info.h"

#include "frame/attr_table.h"
#include "frame/kinds.h"
#include "frame/param_groups.h"
#include "frame/param_strings.h"

#include <array>
#include <cstddef>
#include <cstring>

namespace qx {
namespace {

// ---- the named values, as the public header has them ------------------------------

template <size_t N>
constexpr std::array<QXE_NamedValue, N> publicValues(const NamedNumber (&rows)[N]) {
  // The braces give each element a value before the loop runs; a constexpr function may not leave
  // a local uninitialised before C++20.
  std::array<QXE_NamedValue, N> out{};
  for (size_t i = 0; i < N; ++i)
    out[i] = QXE_NamedValue{rows[i].value, rows[i].name, rows[i].label};
  return out;
}

// Does the same for the kind tables, whose rows carry their number in a field called kind instead
// of value. The extra columns of a kind row, such as reads, stay behind.
template <typename Row, size_t N>
constexpr std::array<QXE_NamedValue, N> publicKinds(const Row (&rows)[N]) {
  std::array<QXE_NamedValue, N> out{};
  for (size_t i = 0; i < N; ++i) out[i] = QXE_NamedValue{rows[i].kind, rows[i].name, rows[i].label};
  return out;
}

// These arrays are built at compile time and have static storage, so the pointers that
// DescribeAttr hands out in info->values stay valid for the whole run.
constexpr auto kColorKindValues = publicKinds(kColorKinds);
constexpr auto kBumpKindValues = publicKinds(kBumpKinds);
constexpr auto kTransferValues = publicValues(kTransferModes);
constexpr auto kGeometryValues = publicValues(kGeometries);
constexpr auto kLightStateValues = publicValues(kLightStates);
constexpr auto kWashValues = publicValues(kWashTypes);
constexpr auto kLobeModeValues = publicValues(kLobeModes);
constexpr auto kCellPatternValues = publicValues(kCellPatterns);
constexpr auto kMarbleValues = publicValues(kMarbleTypes);
constexpr auto kMappingValues = publicValues(kPictureMappings);
constexpr auto kReliefValues = publicValues(kReliefModes);

// A pointer and a count into one of the arrays above. The default, null and 0, means that the
// values have no names.
struct ValueList {
  const QXE_NamedValue *values = nullptr;
  int16_t count = 0;
};

// Keeps only the address of the array, so the argument must outlive the result; a temporary array
// would bind here too and leave the pointer dangling.
template <size_t N> constexpr ValueList listOf(const std::array<QXE_NamedValue, N> &values) {
  return {values.data(), static_cast<int16_t>(N)};
}

// ---- what moves ----------------------------------------------------------------------

struct Moves {
  // With the defaults nothing moves in either direction. Get and set are held apart because some
  // accesses hand out one type and take in another.
  int16_t access = 0;
  int16_t getType = QXE_VALUE_NONE, getSize = 0;
  int16_t setType = QXE_VALUE_NONE, setSize = 0;
};

// Finds the type of a raw field from its byte size alone. The default stands for 32 bytes, four
// doubles, because cellFits in the attribute table lets raw cells be only 2, 8, 24 or 32 bytes.
constexpr int16_t rawType(uint16_t size) {
  switch (size) {
  case 2:
    return QXE_VALUE_INT16;
  case 8:
    return QXE_VALUE_DOUBLE;
  case 24:
    return QXE_VALUE_POINT3;
  default:
    return QXE_VALUE_RGBA;
  }
}

constexpr Moves both(int16_t type, uint16_t size) {
  const auto s = static_cast<int16_t>(size);
  return {QXE_CAN_GET | QXE_CAN_SET, type, s, type, s};
}

// Turns a cell into what the host sees. The size comes from the cell only where the whole field
// travels; the other cases state it themselves, because the caller's buffer differs from the
// field.
constexpr Moves movesOf(const AttrCell &c) {
  constexpr int16_t kDouble = sizeof(double);
  switch (c.access) {
  case Access::kNone:
  case Access::kCount:
    return {};
  case Access::kAccepted:
    // Both directions are allowed, but the types stay QXE_VALUE_NONE and the sizes 0, since no
    // data is read or written.
    return {QXE_CAN_GET | QXE_CAN_SET};
  case Access::kRaw:
    return both(rawType(c.size), c.size);
  case Access::kGetOnly:
    return {QXE_CAN_GET, QXE_VALUE_DOUBLE, kDouble};
  case Access::kText:
    return both(QXE_VALUE_TEXT, c.size);
  case Access::kText32:
    return both(QXE_VALUE_CHARS, c.size);
  case Access::kShortAsDouble:
    // The two directions differ: a get fills 8 bytes with a double, while a set reads a 2-byte
    // integer.
    return {QXE_CAN_GET | QXE_CAN_SET, QXE_VALUE_DOUBLE, kDouble, QXE_VALUE_INT16, sizeof(int16_t)};
  case Access::kPinLeft:
  case Access::kPinRight:
    // Pin cells are bound to no field and have size 0, so the size of a colour, 4 * 8 = 32 bytes,
    // is given here.
    return both(QXE_VALUE_RGBA, 4 * sizeof(double));
  case Access::kScaleAll:
  case Access::kMagnification:
  case Access::kComplement:
  case Access::kAllLights:
  case Access::kPinLeftAlpha:
  case Access::kPinRightAlpha:
  case Access::kPinLocation:
    // One double travels whatever the field holds: a kScaleAll cell has size 24 for its three
    // doubles, yet the host passes 8 bytes.
    return both(QXE_VALUE_DOUBLE, kDouble);
  }
  return {};
}

// Collects every scope whose cell is not refused, whichever scope was asked about. Cells that are
// merely accepted or get-only count too, so kAttrTiling yields all four bits.
int16_t scopesOf(const AttrInfo &row) {
  int16_t bits = 0;
  if (row.layer.access != Access::kNone) bits |= QXE_IN_LAYER;
  if (row.bump.access != Access::kNone) bits |= QXE_IN_BUMP;
  if (row.global.access != Access::kNone) bits |= QXE_IN_GLOBAL;
  if (row.lights.access != Access::kNone) bits |= QXE_IN_LIGHTS;
  return bits;
}

bool isPinAccess(Access a) {
  return a == Access::kPinLeft || a == Access::kPinRight || a == Access::kPinLeftAlpha ||
         a == Access::kPinRightAlpha || a == Access::kPinLocation;
}

// Tells which number the host must pass as sub. The base matters in the lights column: roughness
// lies in the texture and needs no light number, while a light's colour does.
int16_t subOf(const AttrInfo &row) {
  if (isPinAccess(row.layer.access)) return QXE_SUB_PIN;
  if (row.lights.access != Access::kNone && row.lights.base == Base::kLight) return QXE_SUB_LIGHT;
  return QXE_SUB_NONE;
}

// ---- what is read ----------------------------------------------------------------------

// The setting of a colour or bump layer that an id stands for.
constexpr uint32_t readsOfId(int16_t id) {
  // Several ids can share one bit, as the parts of a colour or a transform do. Ids that end in the
  // default, such as the user values and the back colour, give 0, and isRead then answers false
  // for them in a layer or the bump.
  switch (id) {
  case kAttrColorKind:
  case kAttrBumpKind:
    return kReadsKind;
  case kAttrTransferMode:
    return kReadsTransfer;
  case kAttrRotationX:
  case kAttrRotationY:
  case kAttrRotationZ:
  case kAttrScaleX:
  case kAttrScaleY:
  case kAttrScaleXYZ:
  case kAttrTranslateX:
  case kAttrTranslateY:
  case kAttrTranslateZ:
  case kAttrMagnification:
    return kReadsTransform;
  // Scale Z has a bit of its own, so a kind can read the rest of the transform without it; setting
  // all three scales at once counts as the transform.
  case kAttrScaleZ:
    return kReadsScaleZ;
  case kAttrTurbulence:
    return kReadsTurbulence;
  case kAttrVariance:
    return kReadsVariance;
  case kAttrContrast:
    return kReadsContrast;
  case kAttrForeColor:
  case kAttrForeRed:
  case kAttrForeGreen:
  case kAttrForeBlue:
  case kAttrForeAlpha:
    return kReadsForeColor;
  case kAttrPinColorLeft:
  case kAttrPinColorRight:
  case kAttrPinTransparencyLeft:
  case kAttrPinTransparencyRight:
  case kAttrPinLocation:
    return kReadsColorMap;
  case kAttrVariation:
    return kReadsVariation;
  case kAttrWashType:
    return kReadsWashType;
  case kAttrTiling:
    return kReadsTiling;
  case kAttrPictureFile:
    return kReadsPicture;
  case kAttrPictureMapping:
    return kReadsPictureMapping;
  case kAttrAmplitude:
    return kReadsAmplitude;
  case kAttrFrequency:
    return kReadsFrequency;
  case kAttrPhase:
    return kReadsPhase;
  default:
    return 0;
  }
}

// Whether drawing reads the setting. The texture's and the lights' settings
// do not depend on a kind: the geometry and the lighting read every one but
// the names and a light's Type and Angle.
bool isRead(int16_t id, int16_t kind, int16_t scope) {
  if (scope >= 0) return (colorKindRow(kind).reads & readsOfId(id)) != 0;
  if (scope == kScopeBump) return (bumpKindRow(kind).reads & readsOfId(id)) != 0;
  return id != kAttrName && id != kAttrLightType && id != kAttrLightAngle;
}

// ---- named values ------------------------------------------------------------------------

ValueList valuesOf(int16_t id, int16_t kind, int16_t scope) {
  // The same id can carry different lists depending on the kind, and colour and bump kinds are
  // numbered separately, so a kind is compared only after the scope has been checked.
  const bool layer = scope >= 0, bump = scope == kScopeBump;
  switch (id) {
  case kAttrColorKind:
    return listOf(kColorKindValues);
  case kAttrBumpKind:
    return listOf(kBumpKindValues);
  case kAttrTransferMode:
    return listOf(kTransferValues);
  case kAttrGeometry:
    return listOf(kGeometryValues);
  case kAttrLightState:
    return listOf(kLightStateValues);
  case kAttrWashType:
    if (layer && kind == kColorGradientWash) return listOf(kWashValues);
    if (layer && kind == kColorCosineLobes) return listOf(kLobeModeValues);
    if (layer && kind == kColorCellular) return listOf(kCellPatternValues);
    return {};
  case kAttrVariation:
    return layer && kind == kColorMarble ? listOf(kMarbleValues) : ValueList{};
  case kAttrPictureMapping:
    if ((layer && kind == kColorImageMap) || (bump && kind == kBumpMap))
      return listOf(kMappingValues);
    if (bump && kind == kBumpCellular) return listOf(kReliefValues);
    return {};
  default:
    return {};
  }
}

// ---- descriptions ------------------------------------------------------------------------

const ParamGroup *groupAt(int16_t kind, int16_t scope) {
  if (scope >= 0) return paramGroupOf(ParamSubject::kColor, kind);
  if (scope == kScopeBump) return paramGroupOf(ParamSubject::kBump, kind);
  return paramGroupOf(ParamSubject::kLighting, kind);
}

// A decimal number as the menus write it: an optional minus, digits, an
// optional point and digits; the whole of [begin, end). Worked out exactly
// (digits / 10^fraction digits) whatever the locale.
bool parseDecimal(const char *begin, const char *end, double *out) {
  // The sign is kept apart from the digits and applied last. For "-2.50" the loop gathers 250 with
  // two fraction digits, the scale becomes 100, and the result is -2.5.
  bool negative = begin < end && *begin == '-';
  if (negative) ++begin;
  uint64_t digits = 0;
  int count = 0, fraction = 0;
  bool point = false;
  for (const char *c = begin; c < end; ++c) {
    if (*c == '.' && !point) {
      // A second point fails this test and the digit test below, so "1.2.3" is refused.
      point = true;
    } else if (*c >= '0' && *c <= '9' && count < 18) {
      // The limit of 18 digits, leading zeros included, keeps the sum below 10^18, well inside 64
      // bits; a longer number is refused rather than wrapped.
      digits = digits * 10 + static_cast<uint64_t>(*c - '0');
      ++count;
      if (point) ++fraction;
    } else {
      return false;
    }
  }
  // Refuses empty text, a lone minus and a lone point, which all pass through the loop without a
  // digit.
  if (count == 0) return false;
  double scale = 1.0;
  for (int i = 0; i < fraction; ++i) scale *= 10.0;
  const double value = static_cast<double>(digits) / scale;
  *out = negative ? -value : value;
  return true;
}

} // namespace

// Walks the entries once and widens the span as it goes. "Low:0.5;(-:999.0;High:2" gives 0.5 and
// 2. The outputs are written only once a value is found, so on false they keep what they held.
bool MenuRange(const char *menu, double *minimum, double *maximum) {
  bool any = false;
  const char *entry = menu;
  while (menu && *entry) {
    const char *end = std::strchr(entry, ';');
    // The last entry has no semicolon and runs to the end of the text.
    if (!end) end = entry + std::strlen(entry);
    // The last colon of the entry is the one that counts, so a label may contain colons itself.
    const char *colon = nullptr;
    for (const char *c = entry; c < end; ++c)
      if (*c == ':') colon = c;
    double value;
    // Only the exact label "(-" together with 999 is a divider; an ordinary entry worth 999 still
    // widens the span.
    const bool divider = colon == entry + 2 && std::strncmp(entry, "(-", 2) == 0;
    if (colon && parseDecimal(colon + 1, end, &value) && !(divider && value == 999.0)) {
      if (!any || value < *minimum) *minimum = value;
      if (!any || value > *maximum) *maximum = value;
      any = true;
    }
    // Steps over the semicolon, or stays on the terminator so that the loop ends without reading
    // past it.
    entry = *end ? end + 1 : end;
  }
  return any;
}

// Looks up the cell first and derives everything else from it. An id that is refused at a valid
// scope still returns true, with access 0 and no group, title or values.
bool DescribeAttr(int16_t id, int16_t kind, int16_t scope, QXE_AttrInfo *info) {
  const AttrInfo *row = AttrLookup(id);
  const AttrCell *cell = row ? cellAt(*row, scope) : nullptr;
  if (!cell || !info) return false;
  const Moves moves = movesOf(*cell);
  const bool accepted = moves.access != 0;

  // Filled aside and copied out at the end, so a failed call leaves info untouched; the zeroed
  // start also supplies the null pointers and empty counts for whatever does not apply.
  QXE_AttrInfo out{};
  out.name = attrLabel(id);
  out.scopes = scopesOf(*row);
  out.access = moves.access;
  out.sub = subOf(*row);
  out.getType = moves.getType;
  out.getSize = moves.getSize;
  out.setType = moves.setType;
  out.setSize = moves.setSize;
  out.read = accepted && isRead(id, kind, scope) ? 1 : 0;
  if (accepted) {
    if (const ParamGroup *group = groupAt(kind, scope)) {
      out.group = group->firstTitle;
      out.groupSize = group->count;
      out.title = paramTitleOf(*group, id);
      // The menu is the string two places after the title in the parameter strings; a title of 0
      // means there is none, and the menu stays null.
      if (out.title) out.menu = paramString(out.title + 2);
    }
    const ValueList values = valuesOf(id, kind, scope);
    out.values = values.values;
    out.valueCount = values.count;
  }
  // The menu's span takes precedence over the named values. A null menu is fine here: MenuRange
  // answers false and leaves both bounds at 0.
  if (MenuRange(out.menu, &out.minimum, &out.maximum)) {
    out.hasRange = 1;
  } else if (out.valueCount > 0) {
    // Takes the first and last named values as the bounds, which relies on the list running from
    // its lowest value to its highest.
    out.hasRange = 1;
    out.minimum = out.values[0].value;
    out.maximum = out.values[out.valueCount - 1].value;
  }
  *info = out;
  return true;
}

} // namespace qx
