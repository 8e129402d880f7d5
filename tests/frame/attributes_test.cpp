// Attribute access through the exports: every cell of the id table at every
// scope, the conversions and clamps, texts, the pin path and the refusals.

#include "colormap/colormap.h"
#include "frame/texture.h"
#include "qx32100.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using qx::ColorLayer;
using qx::Light;
using qx::Point3;
using qx::Rgba;
using qx::Texture;

// QX_GetAttr and QX_SetAttr answer -1 when they accept a call and 0 when they refuse it. The
// checks compare with these exact values, so any other non-zero answer also fails a test.
constexpr int16_t kDone = -1;

// ---- helpers ----------------------------------------------------------------

using Bytes = std::vector<unsigned char>;

// The copy takes the object's whole representation, padding included, so T must be trivially
// copyable. Comparing such copies is a bitwise comparison: 0.0 and -0.0 differ, and a NaN equals
// itself when its bits are the same.
template <typename T> Bytes bytesOf(const T &value) {
  Bytes b(sizeof value);
  std::memcpy(b.data(), &value, sizeof value);
  return b;
}

// The range constructor copies the characters without a terminator, so the zero is added by hand:
// "ab" becomes three bytes. Buffer::holds then checks that the terminator was written too.
Bytes textBytes(const std::string &text) {
  Bytes b(text.begin(), text.end());
  b.push_back(0);
  return b;
}

// What strncpy with a count of 32 leaves: the text, then zeros up to 32 bytes.
Bytes strncpy32(const std::string &text) {
  // Because all 32 bytes begin as zero, a short text needs no separate padding step. A text of 32
  // characters or more fills the field and leaves no terminator: 45 characters give the first 32
  // and no zero.
  Bytes b(32, 0);
  std::memcpy(b.data(), text.data(), std::min<size_t>(text.size(), 32));
  return b;
}

// A caller buffer filled with a sentinel pattern, to see which bytes a call wrote.
constexpr unsigned char kSentinel = 0xA5;
// At 160 bytes the buffer is larger than the longest field, the 128-byte picture file, so at least
// 32 sentinel bytes remain to show a write that ran too far. A stray byte that happens to equal
// the sentinel goes unnoticed.
struct Buffer {
  unsigned char bytes[160];
  Buffer() { std::memset(bytes, kSentinel, sizeof bytes); }
  // The default constructor runs first and lays down the sentinel, then the value covers the
  // front. The value must fit in the 160 bytes, as the copy does not check its length.
  explicit Buffer(const Bytes &value) : Buffer() { std::memcpy(bytes, value.data(), value.size()); }
  // With 0 as the argument this says that the call wrote nothing at all, which is how the refusal
  // checks use it.
  bool sentinelFrom(size_t from) const {
    for (size_t i = from; i < sizeof bytes; ++i)
      if (bytes[i] != kSentinel) return false;
    return true;
  }
  // Both halves matter: the leading bytes show that the value arrived complete, the sentinel
  // behind them that nothing more was written. For the text "ab", bytes 0 to 2 must match and
  // bytes 3 to 159 must be untouched.
  bool holds(const Bytes &value) const {
    return std::memcmp(bytes, value.data(), value.size()) == 0 && sentinelFrom(value.size());
  }
};

// Bitwise equality is stricter than comparing the doubles, and it suits values that should have
// been copied without any arithmetic.
bool sameRgba(const Rgba &a, const Rgba &b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Releasing through the library's own function pairs with QX_AllocTexture, and ownership by
// unique_ptr means that a test left early by a failed ASSERT still frees its texture.
struct TextureDeleter {
  void operator()(Texture *t) const { QX_FreeTexture(t); }
};
using TexturePtr = std::unique_ptr<Texture, TextureDeleter>;

// Pin 1 of the test textures' layer 1: an interior pin at 0.5 with distinct colours.
constexpr Rgba kPinLeftColor{0.25, 0.375, 0.5, 0.625};
// Red, green and alpha differ from the left colour, so a set or get that mixes up the two sides is
// noticed; blue is 0.5 on both. Every component is a multiple of 1/8 and therefore exact in
// binary.
constexpr Rgba kPinRightColor{0.75, 0.625, 0.5, 0.875};

// A new texture with two layers; layer 1's map has a third pin in the middle.
TexturePtr twoLayerTexture() {
  // The checks here are EXPECT because ASSERT returns without a value and cannot be used in a
  // function that returns one. A caller must therefore test the result for null itself, as
  // checkCell does.
  TexturePtr t(QX_AllocTexture());
  EXPECT_NE(t, nullptr);
  if (!t) return t;
  // A new texture already has one layer, so the added one is layer 1. Working on layer 1 leaves
  // layer 0 as a witness that must not change.
  EXPECT_NE(qx::AddLayer(t.get()), nullptr);
  ColorLayer *layer = qx::GetLayer(t.get(), 1);
  EXPECT_NE(layer, nullptr);
  if (layer) {
    // The new pin falls between the end pins at 0.0 and 1.0 and so gets index 1, while the right
    // end moves to index 2. Index 3 is then the first that names no pin.
    EXPECT_EQ(qx::colorMapInsertPin(&layer->colorMap, 0.5, kPinLeftColor, kPinRightColor), 1);
  }
  return t;
}

// One pin as the colour map itself reports it. Reading pins this way checks what a set did without
// relying on the matching get.
struct Pin {
  int16_t kind;
  double location;
  Rgba left, right;
};
Pin readPin(Texture *t, int16_t layer, int16_t index) {
  Pin p{};
  // The layer must exist, since its map is taken without a null test. An index that names no pin
  // shows in the kind that comes back, so the callers compare the kind as well as the values.
  p.kind =
      qx::colorMapEnumPin(qx::GetLayer(t, layer)->colorMap, index, &p.location, &p.left, &p.right);
  return p;
}

// The bytes of a texture, its layers and their colour maps. A layer's map
// pointer is left out (zeroed): the map's contents stand for it.
struct Snapshot {
  // These bytes include the pointer to the first layer, and each layer's bytes include its next
  // pointer. A layer that was replaced or relinked therefore counts as a change even if its values
  // are the same.
  Bytes texture;
  std::vector<Bytes> layers;
  // Entry i belongs to layers[i]. A layer without a map still adds an empty entry, which keeps the
  // two vectors in step.
  std::vector<Bytes> maps;
};

Snapshot snapshot(Texture *t) {
  Snapshot s;
  s.texture = bytesOf(*t);
  // The position in the chain serves as the layer number later: unexpectedChange takes the second
  // entry for the layer that GetLayer(t, 1) returns.
  for (ColorLayer *layer = t->layers; layer; layer = layer->next) {
    Bytes bytes = bytesOf(*layer);
    // The pointer is blanked in the copy only; the layer itself keeps it. An edit may thus leave
    // the map in another block without being reported, as long as the contents agree.
    std::memset(bytes.data() + offsetof(ColorLayer, colorMap), 0, sizeof layer->colorMap);
    s.layers.push_back(bytes);
    Bytes map;
    if (layer->colorMap) {
      const auto *begin = reinterpret_cast<const unsigned char *>(layer->colorMap);
      // Only the header and the spans in use are copied, because records beyond the count hold no
      // span. A map with three pins has two spans, so its copy is the header followed by two
      // ColorSpan records.
      map.assign(begin, begin + sizeof(qx::VarTable) +
                            qx::VarTableCount(layer->colorMap) * sizeof(qx::ColorSpan));
    }
    s.maps.push_back(map);
  }
  return s;
}

// Where a set may change bytes: a range of the texture, of layer 1 or of
// layer 1's map. Layer 0 and its map never change in these tests.
enum class Segment { kNone, kTexture, kLayer1, kMap1 };
// The range covers the bytes from offset up to, but not including, offset + size, counted from the
// start of the segment's own copy in the snapshot.
struct Range {
  Segment segment;
  size_t offset, size;
};
// The largest size_t stands for "to the end", so the range needs no knowledge of how many spans
// the map has.
constexpr Range kWholeMap1{Segment::kMap1, 0, std::numeric_limits<size_t>::max()};

// Returns an empty string when all is well, otherwise a text naming the first byte that changed
// outside the allowed ranges. That number is an offset into the record, so it can be matched with
// a field's offsetof.
std::string changeOutside(const Bytes &before, const Bytes &after, const char *what,
                          Segment segment, const std::vector<Range> &allowed) {
  // The loop below indexes both copies with the same i, so their sizes must agree first. As a
  // result a changed number of spans is reported even under kWholeMap1, which permits new contents
  // but not a new length.
  if (before.size() != after.size()) return std::string(what) + " changed size";
  for (size_t i = 0; i < before.size(); ++i) {
    if (before[i] == after[i]) continue;
    bool ok = false;
    // The offset is subtracted from i rather than added to the size, so a range of maximal size
    // cannot overflow. Testing i >= offset first keeps the unsigned subtraction from wrapping.
    // With offset 40 and size 8, bytes 40 to 47 pass and byte 48 does not.
    for (const Range &r : allowed)
      ok = ok || (r.segment == segment && i >= r.offset && i - r.offset < r.size);
    if (!ok) return std::string(what) + " byte " + std::to_string(i) + " changed";
  }
  return "";
}

// Empty when every difference between before and after lies in an allowed range.
std::string unexpectedChange(const Snapshot &before, const Snapshot &after,
                             const std::vector<Range> &allowed = {}) {
  // The comparisons below read entries 0 and 1 of both snapshots, so any other layer count has to
  // end the check here.
  if (before.layers.size() != 2 || after.layers.size() != 2) return "layer count changed";
  // Layer 0 and its map are compared under kNone, a segment that rangesOf never hands out. No
  // allowed range can match there, and any difference in them is reported.
  std::string why[] = {
      changeOutside(before.texture, after.texture, "texture", Segment::kTexture, allowed),
      changeOutside(before.layers[0], after.layers[0], "layer 0", Segment::kNone, allowed),
      changeOutside(before.maps[0], after.maps[0], "map of layer 0", Segment::kNone, allowed),
      changeOutside(before.layers[1], after.layers[1], "layer 1", Segment::kLayer1, allowed),
      changeOutside(before.maps[1], after.maps[1], "map of layer 1", Segment::kMap1, allowed),
  };
  // Only the first complaint is returned. Callers compare it with "" so that a failure prints the
  // text itself.
  for (const std::string &w : why)
    if (!w.empty()) return w;
  return "";
}

// ---- the id table as the host sees it -------------------------------------------

// How a value travels at one scope.
enum class Form : uint8_t {
  kRefused,  // get and set answer 0
  kAccepted, // get and set answer -1 and move nothing
  // As set refuses these ids, checkCell has to write the field directly before it can tell whether
  // get reads the right one.
  kGetOnly,  // get answers the double field, set answers 0
  kDouble,
  kInt16,
  kPoint3,
  kRgba,
  kText,          // zero-terminated both ways
  kText32,        // 32 bytes as strncpy moves them
  kState,         // int16 field: set takes an int16, get answers a double
  kBrilliance,    // the field holds 1 - value
  kMagnification, // values above the floor move unchanged
  kScaleAll,      // set writes x, y and z; get answers x
  kAllLights,     // set writes every light's field; get answers light 1's
  // The pin forms describe no field of a record, because a pin's colours and location live in the
  // spans of the map. Their result is checked against expectedPin instead of against bytes at an
  // offset.
  kPinLeft,
  kPinRight,
  kPinLeftAlpha,
  kPinRightAlpha,
  kPinLocation,
};

// The record holding the field: the layer of the scope, the texture, the light
// numbered by sub, or a pin of the layer's map.
enum class Rec : uint8_t { kNone, kLayer, kTexture, kLight, kPin };

// The defaults describe a refused id, so an empty Cell is a complete entry. The offset counts from
// the start of the record named by rec, which for a light is that one Light and not the texture.
struct Cell {
  Form form = Form::kRefused;
  Rec rec = Rec::kNone;
  size_t offset = 0, size = 0;
};

// The four cells are tried at layer scope 1 and at the bump, global and lights scopes, in that
// order. A null name means that QX_GetAttrName must answer null although the id is valid.
struct Row {
  int16_t id;
  const char *name;
  int16_t type;
  Cell layer, bump, global, lights;
};

// Expands to two initialisers, which fill the offset and size of a Cell in that order. The operand
// of sizeof is not evaluated, so no object is needed, and f may be a path such as rotation.x or
// userValues[0].
#define FIELD(Record, f) offsetof(Record, f), sizeof(std::declval<Record &>().f)
#define LAYER(form, f)                                                                             \
  Cell {                                                                                           \
    Form::form, Rec::kLayer, FIELD(ColorLayer, f)                                                  \
  }
// The bump layer is a member of Texture rather than a separate block, so its fields are given as
// texture offsets and any change to them is looked for in the texture's bytes.
#define BUMP(form, f)                                                                              \
  Cell {                                                                                           \
    Form::form, Rec::kTexture, FIELD(Texture, bump.f)                                              \
  }
#define TEX(form, f)                                                                               \
  Cell {                                                                                           \
    Form::form, Rec::kTexture, FIELD(Texture, f)                                                   \
  }
// The offset stays relative to a single Light. fieldOf and rangesOf add the position of the light
// chosen by sub, so one cell serves all the lights.
#define LIGHT(form, f)                                                                             \
  Cell {                                                                                           \
    Form::form, Rec::kLight, FIELD(Light, f)                                                       \
  }
// Offset and size stay 0 because rangesOf ignores them for pins and allows the whole of layer 1's
// map to change.
#define PIN(form)                                                                                  \
  Cell {                                                                                           \
    Form::form, Rec::kPin, 0, 0                                                                    \
  }
// NO and ACCEPTED have to stand before kRows, whose initialiser copies them: within one source
// file, objects are initialised in the order of their definitions.
const Cell NO{};
const Cell ACCEPTED{Form::kAccepted};

// clang-format off
const Row kRows[] = {
// id, name, type code, then the cells at the layer, bump, global and lights scopes
  {QX_ATTR_NAME,                   "Layer Name",               QX_TYPE_DOUBLE, LAYER(kText, name),                BUMP(kText, name),                 TEX(kText32, name),       TEX(kText32, lightingName)},
  {QX_ATTR_USER_VALUE_1,           "User Value #1",            QX_TYPE_DOUBLE, LAYER(kDouble, userValues[0]),     BUMP(kDouble, userValues[0]),      NO,                       NO},
  {QX_ATTR_USER_VALUE_2,           "User Value #2",            QX_TYPE_DOUBLE, LAYER(kDouble, userValues[1]),     BUMP(kDouble, userValues[1]),      NO,                       NO},
  {QX_ATTR_USER_VALUE_3,           "User Value #3",            QX_TYPE_DOUBLE, LAYER(kDouble, userValues[2]),     BUMP(kDouble, userValues[2]),      NO,                       NO},
  {QX_ATTR_USER_VALUE_4,           "User Value #4",            QX_TYPE_DOUBLE, NO,                                NO,                                NO,                       NO},
  {QX_ATTR_USER_VALUE_5,           "User Value #5",            QX_TYPE_DOUBLE, ACCEPTED,                          ACCEPTED,                          NO,                       NO},
  {QX_ATTR_ROTATION_X,             "Rotation (X)",             QX_TYPE_DOUBLE, LAYER(kDouble, rotation.x),        BUMP(kDouble, rotation.x),         NO,                       NO},
  {QX_ATTR_ROTATION_Y,             "Rotation (Y)",             QX_TYPE_DOUBLE, LAYER(kDouble, rotation.y),        BUMP(kDouble, rotation.y),         NO,                       NO},
  {QX_ATTR_ROTATION_Z,             "Rotation (Z)",             QX_TYPE_DOUBLE, LAYER(kDouble, rotation.z),        BUMP(kDouble, rotation.z),         NO,                       NO},
  {QX_ATTR_SCALE_X,                "Scale (X)",                QX_TYPE_DOUBLE, LAYER(kDouble, scale.x),           BUMP(kDouble, scale.x),            NO,                       NO},
  {QX_ATTR_SCALE_Y,                "Scale (Y)",                QX_TYPE_DOUBLE, LAYER(kDouble, scale.y),           BUMP(kDouble, scale.y),            NO,                       NO},
  {QX_ATTR_SCALE_Z,                "Scale (Z)",                QX_TYPE_DOUBLE, LAYER(kDouble, scale.z),           BUMP(kDouble, scale.z),            NO,                       NO},
  {QX_ATTR_SCALE_XYZ,              "Scale (XYZ)",              QX_TYPE_DOUBLE, LAYER(kScaleAll, scale),           BUMP(kScaleAll, scale),            NO,                       NO},
  {QX_ATTR_TRANSLATE_X,            "Translate (X)",            QX_TYPE_DOUBLE, LAYER(kDouble, translate.x),       BUMP(kDouble, translate.x),        NO,                       NO},
  {QX_ATTR_TRANSLATE_Y,            "Translate (Y)",            QX_TYPE_DOUBLE, LAYER(kDouble, translate.y),       BUMP(kDouble, translate.y),        NO,                       NO},
  {QX_ATTR_TRANSLATE_Z,            "Translate (Z)",            QX_TYPE_DOUBLE, LAYER(kDouble, translate.z),       BUMP(kDouble, translate.z),        NO,                       NO},
  {QX_ATTR_TURBULENCE,             "Turbulence",               QX_TYPE_DOUBLE, LAYER(kDouble, turbulence),        BUMP(kDouble, turbulence),         NO,                       NO},
  {QX_ATTR_VARIANCE,               "Variance",                 QX_TYPE_DOUBLE, LAYER(kDouble, variance),          BUMP(kDouble, variance),           NO,                       NO},
  {QX_ATTR_CONTRAST,               "Contrast",                 QX_TYPE_DOUBLE, LAYER(kDouble, contrast),          NO,                                NO,                       NO},
  {QX_ATTR_COLOR_KIND,             "Color Shader Type",        QX_TYPE_INT16,  LAYER(kInt16, kind),               NO,                                NO,                       NO},
  {QX_ATTR_TRANSFER_MODE,          "Transfer Mode",            QX_TYPE_INT16,  LAYER(kInt16, transferMode),       NO,                                NO,                       NO},
  {QX_ATTR_FOREGROUND,             "Forground Color",          QX_TYPE_RGBA,   LAYER(kRgba, foreColor),           NO,                                NO,                       NO},
  {QX_ATTR_FOREGROUND_RED,         "Forground Color (Red)",    QX_TYPE_DOUBLE, LAYER(kDouble, foreColor.r),       NO,                                NO,                       NO},
  {QX_ATTR_FOREGROUND_GREEN,       "Forground Color (Green)",  QX_TYPE_DOUBLE, LAYER(kDouble, foreColor.g),       NO,                                NO,                       NO},
  {QX_ATTR_FOREGROUND_BLUE,        "Forground Color (Blue)",   QX_TYPE_DOUBLE, LAYER(kDouble, foreColor.b),       NO,                                NO,                       NO},
  {QX_ATTR_FOREGROUND_ALPHA,       "Forground Color (Alpha)",  QX_TYPE_DOUBLE, LAYER(kGetOnly, foreColor.a),      NO,                                NO,                       NO},
  {QX_ATTR_BACKGROUND,             "Background Color",         QX_TYPE_RGBA,   LAYER(kRgba, backColor),           NO,                                NO,                       NO},
  {QX_ATTR_BACKGROUND_RED,         "Background Color (Red)",   QX_TYPE_DOUBLE, LAYER(kDouble, backColor.r),       NO,                                NO,                       NO},
  {QX_ATTR_BACKGROUND_GREEN,       "Background Color (Green)", QX_TYPE_DOUBLE, LAYER(kDouble, backColor.g),       NO,                                NO,                       NO},
  {QX_ATTR_BACKGROUND_BLUE,        "Background Color (Blue)",  QX_TYPE_DOUBLE, LAYER(kDouble, backColor.b),       NO,                                NO,                       NO},
  {QX_ATTR_BACKGROUND_ALPHA,       "Background Color (Alpha)", QX_TYPE_DOUBLE, LAYER(kGetOnly, backColor.a),      NO,                                NO,                       NO},
  {QX_ATTR_PICTURE_MAPPING,        "Picture Mapping Mode",     QX_TYPE_INT16,  LAYER(kInt16, pictureMapping),     BUMP(kInt16, pictureMapping),      NO,                       NO},
  {QX_ATTR_PIN_COLOR_LEFT,         "Pin Color (Left)",         QX_TYPE_RGBA,   PIN(kPinLeft),                     NO,                                NO,                       NO},
  {QX_ATTR_PIN_COLOR_RIGHT,        "Pin Color (Right)",        QX_TYPE_RGBA,   PIN(kPinRight),                    NO,                                NO,                       NO},
  {QX_ATTR_PIN_TRANSPARENCY_LEFT,  "Pin Transparancy (Left)",  QX_TYPE_DOUBLE, PIN(kPinLeftAlpha),                NO,                                NO,                       NO},
  {QX_ATTR_PIN_TRANSPARENCY_RIGHT, "Pin Transparancy (Right)", QX_TYPE_DOUBLE, PIN(kPinRightAlpha),               NO,                                NO,                       NO},
  {QX_ATTR_PIN_LOCATION,           "Pin Location",             QX_TYPE_DOUBLE, PIN(kPinLocation),                 NO,                                NO,                       NO},
  {QX_ATTR_BUMP_KIND,              "Bump Shader Type",         QX_TYPE_INT16,  NO,                                BUMP(kInt16, kind),                NO,                       NO},
  {QX_ATTR_AMPLITUDE,              "Amplitude",                QX_TYPE_DOUBLE, NO,                                BUMP(kDouble, amplitude),          NO,                       NO},
  {QX_ATTR_FREQUENCY,              "Frequency",                QX_TYPE_DOUBLE, NO,                                BUMP(kDouble, frequency),          NO,                       NO},
  {QX_ATTR_PHASE,                  "Phase",                    QX_TYPE_DOUBLE, NO,                                BUMP(kDouble, phase),              NO,                       NO},
  {QX_ATTR_ROUGHNESS,              "Roughness",                QX_TYPE_DOUBLE, NO,                                NO,                                NO,                       TEX(kDouble, roughness)},
  {QX_ATTR_BRILLIANCE,             "Brilliance",               QX_TYPE_DOUBLE, NO,                                NO,                                NO,                       TEX(kBrilliance, dullness)},
  {QX_ATTR_AMBIENT,                "Ambient Light",            QX_TYPE_DOUBLE, NO,                                NO,                                NO,                       TEX(kDouble, ambient)},
  {QX_ATTR_METALLICITY,            "Metallicity",              QX_TYPE_DOUBLE, NO,                                NO,                                NO,                       TEX(kDouble, metallicity)},
  {QX_ATTR_LIGHT_STATE,            "State (0=off 1=on)",       QX_TYPE_DOUBLE, NO,                                NO,                                NO,                       LIGHT(kState, state)},
  {QX_ATTR_LIGHT_TYPE,             "Type",                     QX_TYPE_DOUBLE, NO,                                NO,                                NO,                       LIGHT(kState, type)},
  {QX_ATTR_LIGHT_LOCATION,         "Location",                 QX_TYPE_POINT3, NO,                                NO,                                NO,                       LIGHT(kPoint3, location)},
  {QX_ATTR_LIGHT_LOCATION_X,       "Location (X)",             QX_TYPE_DOUBLE, NO,                                NO,                                NO,                       LIGHT(kDouble, location.x)},
  {QX_ATTR_LIGHT_LOCATION_Y,       "Location (Y)",             QX_TYPE_DOUBLE, NO,                                NO,                                NO,                       LIGHT(kDouble, location.y)},
  {QX_ATTR_LIGHT_LOCATION_Z,       "Location (Z)",             QX_TYPE_DOUBLE, NO,                                NO,                                NO,                       LIGHT(kDouble, location.z)},
  {QX_ATTR_LIGHT_COLOR,            "Color",                    QX_TYPE_RGBA,   NO,                                NO,                                NO,                       LIGHT(kRgba, color)},
  {QX_ATTR_LIGHT_RED,              "Color (Red)",              QX_TYPE_DOUBLE, NO,                                NO,                                NO,                       LIGHT(kDouble, color.r)},
  {QX_ATTR_LIGHT_GREEN,            "Color (Green)",            QX_TYPE_DOUBLE, NO,                                NO,                                NO,                       LIGHT(kDouble, color.g)},
  {QX_ATTR_LIGHT_BLUE,             "Color (Blue)",             QX_TYPE_DOUBLE, NO,                                NO,                                NO,                       LIGHT(kDouble, color.b)},
  {QX_ATTR_LIGHT_ANGLE,            "Angle",                    QX_TYPE_DOUBLE, NO,                                NO,                                NO,                       LIGHT(kDouble, angle)},
  {QX_ATTR_LIGHT_DIFFUSE,          "Diffuse",                  QX_TYPE_DOUBLE, NO,                                NO,                                NO,                       LIGHT(kDouble, diffuse)},
  {QX_ATTR_LIGHT_SPECULAR,         "Specular",                 QX_TYPE_DOUBLE, NO,                                NO,                                NO,                       LIGHT(kDouble, specular)},
  {QX_ATTR_LIGHT_RANDOMNESS,       "Randomness",               QX_TYPE_DOUBLE, NO,                                NO,                                NO,                       LIGHT(kDouble, randomness)},
  {QX_ATTR_BEVEL_WIDTH,            "Bevel Width",              QX_TYPE_DOUBLE, NO,                                NO,                                TEX(kDouble, bevelWidth), NO},
  {QX_ATTR_GEOMETRY,               "Geometry Type",            QX_TYPE_DOUBLE, NO,                                NO,                                TEX(kInt16, geometryType), NO},
  {QX_ATTR_VARIATION,              "Variation",                QX_TYPE_INT16,  LAYER(kInt16, variation),          NO,                                NO,                       NO},
  {QX_ATTR_MAGNIFICATION,          "Magnification",            QX_TYPE_DOUBLE, LAYER(kMagnification, magnification), BUMP(kMagnification, magnification), NO,                NO},
  {QX_ATTR_WASH_TYPE,              "Wash Type",                QX_TYPE_INT16,  LAYER(kInt16, washType),           NO,                                NO,                       NO},
  {QX_ATTR_TILING,                 "Tiling (0=off 1=on)",      QX_TYPE_DOUBLE, LAYER(kDouble, tiling),            BUMP(kDouble, tiling),             TEX(kGetOnly, bump.tiling), TEX(kGetOnly, bump.tiling)},
  {QX_ATTR_PICTURE_FILE,           nullptr,                    QX_TYPE_DOUBLE, LAYER(kText, pictureFile),         BUMP(kText, pictureFile),          NO,                       NO},
  {QX_ATTR_ALL_RANDOMNESS,         nullptr,                    QX_TYPE_DOUBLE, NO,                                NO,                                NO,                       TEX(kAllLights, lights[0].randomness)},
};
// clang-format on

#undef FIELD
#undef LAYER
#undef BUMP
#undef TEX
#undef LIGHT
#undef PIN

// The value a test gives to set and what it expects back.
struct Trial {
  Bytes in;     // the set buffer
  // Left empty for the pin forms, which have no field to compare; checkCell takes its other branch
  // for them.
  Bytes stored; // the field's bytes afterwards (its leading bytes for texts)
  Bytes out;    // what get writes
};

// The values depend on the id, so a set routed to a neighbouring id's value would be noticed. For
// id 16 the double is 0.5 + 16/128 = 0.625, the 16-bit value is -1016 and the text at scope 1 is
// "cell 16 at 1".
Trial trialFor(const Cell &cell, int16_t id, int16_t scope) {
  const double v = 0.5 + id / 128.0; // exact in binary, so 1 - (1 - v) == v
  // Negative numbers this large are no ordinary setting, so the table also establishes that 16-bit
  // fields are stored without a range check.
  const int16_t iv = static_cast<int16_t>(-1000 - id);
  const std::string text = "cell " + std::to_string(id) + " at " + std::to_string(scope);
  switch (cell.form) {
  case Form::kDouble:
  case Form::kMagnification:
    return {bytesOf(v), bytesOf(v), bytesOf(v)};
  // For id 42 the caller passes 0.828125, the field must hold 1 - 0.828125 = 0.171875, and get
  // must turn that back into exactly 0.828125.
  case Form::kBrilliance:
    return {bytesOf(v), bytesOf(1.0 - v), bytesOf(v)};
  case Form::kInt16:
    return {bytesOf(iv), bytesOf(iv), bytesOf(iv)};
  // Two bytes go in and eight come out: for id 45 the field holds -1045 and get writes the double
  // -1045.0. A negative value also shows that the sign survives the widening.
  case Form::kState:
    return {bytesOf(iv), bytesOf(iv), bytesOf(static_cast<double>(iv))};
  case Form::kPoint3: {
    Point3 p{v, v + 1, v + 2};
    return {bytesOf(p), bytesOf(p), bytesOf(p)};
  }
  // Four different components make a swapped or repeated channel visible.
  case Form::kRgba: {
    Rgba c{v, v / 2, v / 4, v / 8};
    return {bytesOf(c), bytesOf(c), bytesOf(c)};
  }
  // One double goes in but three are stored, so the expected field is a whole Point3, which is
  // also the size that the cell gives for scale.
  case Form::kScaleAll:
    return {bytesOf(v), bytesOf(Point3{v, v, v}), bytesOf(v)};
  case Form::kAllLights:
    return {bytesOf(v), bytesOf(v), bytesOf(v)};
  case Form::kText:
    return {textBytes(text), textBytes(text), textBytes(text)};
  // The caller hands over only the text and its terminator, yet the field and the get buffer must
  // both hold 32 bytes, the rest zeros. The texts made here are shorter than 32 characters, so
  // that padding is exercised each time.
  case Form::kText32:
    return {textBytes(text), strncpy32(text), strncpy32(text)};
  case Form::kPinLeft:
  case Form::kPinRight: {
    Rgba c{v, v / 2, v / 4, v / 8};
    return {bytesOf(c), {}, bytesOf(c)};
  }
  case Form::kPinLeftAlpha:
  case Form::kPinRightAlpha:
  case Form::kPinLocation: {
    double x = 0.375; // between the neighbouring pins, so pin 1 stays pin 1
    return {bytesOf(x), {}, bytesOf(x)};
  }
  default:
    return {};
  }
}

// A set buffer for calls that must be refused: colour doubles, then a text.
Bytes refusedInput() {
  // The four doubles cover the 32 bytes of the largest fixed-size value. Placed in a Buffer, the
  // input is followed by sentinel bytes up to 160, so even a set that took 128 bytes of text by
  // mistake would stay inside it.
  Bytes b = bytesOf(Rgba{0.1, 0.2, 0.3, 0.4});
  Bytes t = textBytes("refused");
  b.insert(b.end(), t.begin(), t.end());
  return b;
}

// Kept apart from expectRefused because the get-only cells need just this half: their get succeeds
// while their set must change nothing.
void expectSetRefused(Texture *t, int16_t scope, int16_t sub, int16_t id) {
  Snapshot before = snapshot(t);
  Buffer in(refusedInput());
  EXPECT_EQ(QX_SetAttr(t, scope, sub, id, in.bytes), 0);
  EXPECT_EQ(unexpectedChange(before, snapshot(t)), "");
}

// A refusal is complete only if both calls answer 0, the caller's buffer stays as it was and the
// texture, its layers and its maps are unchanged.
void expectRefused(Texture *t, int16_t scope, int16_t sub, int16_t id) {
  SCOPED_TRACE("refused at scope " + std::to_string(scope) + " sub " + std::to_string(sub));
  Snapshot before = snapshot(t);
  Buffer out;
  EXPECT_EQ(QX_GetAttr(t, scope, sub, id, out.bytes), 0);
  EXPECT_TRUE(out.sentinelFrom(0)) << "get wrote into the buffer";
  EXPECT_EQ(unexpectedChange(before, snapshot(t)), "");
  expectSetRefused(t, scope, sub, id);
}

// Address of a cell's field in t, and the ranges of the snapshot it covers.
unsigned char *fieldOf(Texture *t, const Cell &cell, int16_t sub) {
  // The texture is the starting base and gives way only for layer and light cells. Lights are
  // numbered from 1 by sub but from 0 in the array, so sub 2 reaches lights[1].
  auto *base = reinterpret_cast<unsigned char *>(t);
  if (cell.rec == Rec::kLayer) base = reinterpret_cast<unsigned char *>(qx::GetLayer(t, 1));
  if (cell.rec == Rec::kLight) base = reinterpret_cast<unsigned char *>(&t->lights[sub - 1]);
  return base + cell.offset;
}

std::vector<Range> rangesOf(const Cell &cell, int16_t sub) {
  switch (cell.rec) {
  case Rec::kLayer:
    return {{Segment::kLayer1, cell.offset, cell.size}};
  case Rec::kLight:
    // The lights are part of the texture's bytes, so a light's range is built from three steps:
    // the start of the array, sub - 1 whole lights, then the field within the light.
    return {{Segment::kTexture, offsetof(Texture, lights) + (sub - 1) * sizeof(Light) + cell.offset,
             cell.size}};
  case Rec::kPin:
    return {kWholeMap1};
  default:
    break;
  }
  // The cell already points at lights[0].randomness. Stepping by sizeof(Light) gives the same
  // field in the second and third lights, and the bytes between them remain forbidden.
  if (cell.form != Form::kAllLights) return {{Segment::kTexture, cell.offset, cell.size}};
  std::vector<Range> r;
  for (size_t light = 0; light < 3; ++light)
    r.push_back({Segment::kTexture, cell.offset + light * sizeof(Light), cell.size});
  return r;
}

// Pin 1 of layer 1 after a set of the given form with the trial's value.
Pin expectedPin(Form form, const Trial &trial) {
  // The start is the pin that twoLayerTexture inserted. Each form replaces one property and must
  // leave the others, so the comparison also catches a set of one side that disturbs the other.
  // The kind is expected to stay kPinStep throughout.
  Pin p{qx::kPinStep, 0.5, kPinLeftColor, kPinRightColor};
  Rgba c{};
  double x = 0;
  // Only the two colour forms supply 32 bytes; alpha and location supply 8, and copying a full
  // Rgba from those would read past the vector. The values that do not belong to the form are
  // simply not used below.
  std::memcpy(&c, trial.in.data(), std::min(trial.in.size(), sizeof c));
  std::memcpy(&x, trial.in.data(), sizeof x);
  if (form == Form::kPinLeft) p.left = c;
  if (form == Form::kPinRight) p.right = c;
  if (form == Form::kPinLeftAlpha) p.left.a = x;
  if (form == Form::kPinRightAlpha) p.right.a = x;
  if (form == Form::kPinLocation) p.location = x;
  return p;
}

// Each cell gets a new texture, so no result depends on the cells tested before it. Refused,
// accepted and get-only cells return early; the others go through set, a look at the stored bytes,
// and then get.
void checkCell(const Row &row, int16_t scope, const Cell &cell) {
  SCOPED_TRACE("id " + std::to_string(row.id) + " at scope " + std::to_string(scope));
  TexturePtr texture = twoLayerTexture();
  Texture *t = texture.get();
  ASSERT_NE(t, nullptr);
  // Light 2 rather than 1 exposes a light number used directly as an array index. The 9 names
  // neither a pin nor a light, so its success shows that the remaining ids ignore sub.
  const int16_t sub = cell.rec == Rec::kPin ? 1 : cell.rec == Rec::kLight ? 2 : 9;

  if (cell.form == Form::kRefused) return expectRefused(t, scope, sub, row.id);

  if (cell.form == Form::kAccepted) {
    Snapshot before = snapshot(t);
    Buffer out;
    EXPECT_EQ(QX_GetAttr(t, scope, sub, row.id, out.bytes), kDone);
    EXPECT_TRUE(out.sentinelFrom(0));
    Buffer in(bytesOf(0.75));
    EXPECT_EQ(QX_SetAttr(t, scope, sub, row.id, in.bytes), kDone);
    EXPECT_EQ(unexpectedChange(before, snapshot(t)), "");
    return;
  }

  if (cell.form == Form::kGetOnly) {
    const double v = 0.5 + row.id / 128.0;
    // The value is planted behind the library's back, and it differs from id to id, so get has to
    // read this very field. The snapshot for the refused set is taken afterwards and includes it.
    std::memcpy(fieldOf(t, cell, sub), &v, sizeof v);
    Buffer out;
    EXPECT_EQ(QX_GetAttr(t, scope, sub, row.id, out.bytes), kDone);
    EXPECT_TRUE(out.holds(bytesOf(v)));
    expectSetRefused(t, scope, sub, row.id);
    return;
  }

  const Trial trial = trialFor(cell, row.id, scope);
  Snapshot before = snapshot(t);
  Buffer in(trial.in);
  ASSERT_EQ(QX_SetAttr(t, scope, sub, row.id, in.bytes), kDone);
  // This proves only that nothing else changed. Whether the value itself arrived is settled by the
  // comparisons that follow, which read the records and the map directly rather than through get.
  EXPECT_EQ(unexpectedChange(before, snapshot(t), rangesOf(cell, sub)), "");
  if (cell.rec == Rec::kPin) {
    Pin want = expectedPin(cell.form, trial), got = readPin(t, 1, 1);
    EXPECT_EQ(got.kind, want.kind);
    EXPECT_EQ(got.location, want.location);
    EXPECT_TRUE(sameRgba(got.left, want.left));
    EXPECT_TRUE(sameRgba(got.right, want.right));
  } else {
    // Only the bytes in stored are compared, which for a text is fewer than the range allows. What
    // lies behind the terminator in a text field is left open. For the all-lights id the same
    // value is checked in each of three ranges.
    for (const Range &r : rangesOf(cell, sub)) {
      const unsigned char *field = r.segment == Segment::kLayer1
                                       ? reinterpret_cast<unsigned char *>(qx::GetLayer(t, 1))
                                       : reinterpret_cast<unsigned char *>(t);
      EXPECT_EQ(std::memcmp(field + r.offset, trial.stored.data(), trial.stored.size()), 0)
          << "field at offset " << r.offset << " does not hold the value set";
    }
  }
  Buffer out;
  EXPECT_EQ(QX_GetAttr(t, scope, sub, row.id, out.bytes), kDone);
  EXPECT_TRUE(out.holds(trial.out)) << "get did not answer the value set, or wrote past it";

  // The per-light ids know lights 1..3 only; the pin ids the pins of the map.
  if (cell.rec == Rec::kLight)
    for (int16_t bad : {0, 4, -1}) expectRefused(t, scope, bad, row.id);
  // The test map has pins 0 to 2, so 3 is the first number past its end.
  if (cell.rec == Rec::kPin)
    for (int16_t bad : {3, -1}) expectRefused(t, scope, bad, row.id);
}

TEST(AttributeTable, EveryIdAtEveryScope) {
  // Together with the check that each row's id equals its index, this guarantees that the table
  // covers each id exactly once. A new id therefore fails here until it has a row.
  ASSERT_EQ(std::size(kRows), size_t{QX_ATTR_COUNT});
  for (size_t i = 0; i < std::size(kRows); ++i) {
    const Row &row = kRows[i];
    ASSERT_EQ(row.id, static_cast<int16_t>(i));
    SCOPED_TRACE("id " + std::to_string(row.id));
    EXPECT_EQ(QX_GetAttrType(row.id), row.type);
    if (row.name) {
      EXPECT_STREQ(QX_GetAttrName(row.id), row.name);
    } else {
      EXPECT_EQ(QX_GetAttrName(row.id), nullptr);
    }
    // Layer 1 is used instead of 0 so that a layer scope treated as "the first layer" writes into
    // layer 0 and is reported as an unexpected change.
    checkCell(row, 1, row.layer);
    checkCell(row, QX_SCOPE_BUMP, row.bump);
    checkCell(row, QX_SCOPE_GLOBAL, row.global);
    checkCell(row, QX_SCOPE_LIGHTS, row.lights);
    // Scopes that name nothing in a two-layer texture (3 too, past the end).
    TexturePtr t = twoLayerTexture();
    // Sub 1 would name a real pin or light at a valid scope, so these refusals can only come from
    // the scope.
    for (int16_t scope : {int16_t{2}, int16_t{3}, int16_t{-4}, std::numeric_limits<int16_t>::min(),
                          std::numeric_limits<int16_t>::max()})
      expectRefused(t.get(), scope, 1, row.id);
  }
}

TEST(AttributeTable, IdsOutsideTheTable) {
  TexturePtr t = twoLayerTexture();
  for (int16_t id : {int16_t{-1}, int16_t{-5}, int16_t{QX_ATTR_COUNT}, int16_t{1000},
                     std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()}) {
    SCOPED_TRACE("id " + std::to_string(id));
    // An unknown id gets the same type code as many valid ones, and a null name also belongs to
    // two valid ids. Neither answer tells a host that the id is unknown; the refusal by get and
    // set does.
    EXPECT_EQ(QX_GetAttrType(id), QX_TYPE_DOUBLE);
    EXPECT_EQ(QX_GetAttrName(id), nullptr);
    for (int16_t scope :
         {int16_t{0}, int16_t{QX_SCOPE_BUMP}, int16_t{QX_SCOPE_GLOBAL}, int16_t{QX_SCOPE_LIGHTS}})
      expectRefused(t.get(), scope, 1, id);
  }
}

// ---- conversions, clamps and refusals on a new texture ------------------------

class Attributes : public ::testing::Test {
protected:
  // A fatal failure in SetUp keeps the test body from running, so the tests below may use t
  // without checking it for null.
  void SetUp() override {
    texture_.reset(QX_AllocTexture());
    ASSERT_NE(texture_, nullptr);
    t = texture_.get();
  }

  // Meant for ids that get answers with a single double, as there is room for only eight bytes.
  // The odd starting value shows up in the result if get claims success without writing anything.
  double get(int16_t scope, int16_t sub, int16_t id) {
    double v = -12345.0;
    EXPECT_EQ(QX_GetAttr(t, scope, sub, id, &v), kDone) << "get id " << id;
    return v;
  }
  // The answer is returned rather than checked, because some tests expect a refusal. An id whose
  // set takes an int16 would read the first bytes of the double, so the tests call QX_SetAttr
  // directly for those.
  int16_t set(int16_t scope, int16_t sub, int16_t id, double v) {
    return QX_SetAttr(t, scope, sub, id, &v);
  }
  ColorLayer *layer0() { return qx::GetLayer(t, 0); }

  TexturePtr texture_;
  // A borrowed pointer to what texture_ owns, valid until the fixture is destroyed. Tests must not
  // free it.
  Texture *t = nullptr;
};

TEST_F(Attributes, NewTextureReadsItsDefaults) {
  EXPECT_EQ(get(QX_SCOPE_LIGHTS, 0, QX_ATTR_BRILLIANCE), 0.25); // Brilliance = 1 - dullness 0.75
  EXPECT_EQ(get(0, 0, QX_ATTR_MAGNIFICATION), 1.0);
  EXPECT_EQ(get(0, 0, QX_ATTR_TURBULENCE), 0.5);                // Turbulence of the layer
  EXPECT_EQ(get(QX_SCOPE_BUMP, 0, QX_ATTR_TURBULENCE), 0.0);    // and of the bump layer
  EXPECT_EQ(get(QX_SCOPE_LIGHTS, 1, QX_ATTR_LIGHT_STATE), 1.0); // light 1 on
  EXPECT_EQ(get(QX_SCOPE_LIGHTS, 2, QX_ATTR_LIGHT_STATE), 0.0); // light 2 off
}

TEST_F(Attributes, BrillianceIsStoredAsDullness) {
  // 0.625 and 0.375 are exact in binary, so the round trip through 1 - value can be compared
  // without a tolerance.
  EXPECT_EQ(set(QX_SCOPE_LIGHTS, 0, QX_ATTR_BRILLIANCE, 0.625), kDone);
  EXPECT_EQ(t->dullness, 0.375);
  EXPECT_EQ(get(QX_SCOPE_LIGHTS, 0, QX_ATTR_BRILLIANCE), 0.625);
}

TEST_F(Attributes, MagnificationKeepsAFloor) {
  struct Case {
    double set, stored, read;
  };
  // Comparisons with NaN are false, so a clamp phrased as "if the value is below the floor" would
  // let it through. The NaN case requires it to end at the floor like a negative number.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {0.0, 0.0001, 0.0}, {0.0001, 0.0001, 0.0},       {-3.0, 0.0001, 0.0},
      {nan, 0.0001, 0.0}, {0.00011, 0.00011, 0.00011}, {2.5, 2.5, 2.5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("set " + std::to_string(c.set));
    EXPECT_EQ(set(0, 0, QX_ATTR_MAGNIFICATION, c.set), kDone);
    EXPECT_EQ(layer0()->magnification, c.stored);
    EXPECT_EQ(get(0, 0, QX_ATTR_MAGNIFICATION), c.read);
    EXPECT_EQ(set(QX_SCOPE_BUMP, 0, QX_ATTR_MAGNIFICATION, c.set), kDone);
    EXPECT_EQ(t->bump.magnification, c.stored);
    EXPECT_EQ(get(QX_SCOPE_BUMP, 0, QX_ATTR_MAGNIFICATION), c.read);
  }
}

TEST_F(Attributes, ScaleXyzSetsAllThreeAndReadsX) {
  EXPECT_EQ(set(QX_SCOPE_BUMP, 0, QX_ATTR_SCALE_XYZ, 2.5), kDone);
  EXPECT_EQ(get(QX_SCOPE_BUMP, 0, QX_ATTR_SCALE_X), 2.5);
  EXPECT_EQ(get(QX_SCOPE_BUMP, 0, QX_ATTR_SCALE_Y), 2.5);
  EXPECT_EQ(get(QX_SCOPE_BUMP, 0, QX_ATTR_SCALE_Z), 2.5);
  // Changing x alone makes the combined id answer 4.0 although y and z were last set to 2.5. Its
  // answer is therefore no sign that the three scales are equal.
  EXPECT_EQ(set(QX_SCOPE_BUMP, 0, QX_ATTR_SCALE_X, 4.0), kDone);
  EXPECT_EQ(get(QX_SCOPE_BUMP, 0, QX_ATTR_SCALE_XYZ), 4.0);
  EXPECT_EQ(get(0, 0, QX_ATTR_SCALE_XYZ), 1.0); // the layer's scale is its own
}

TEST_F(Attributes, TilingOfTheTextureAndLightsIsTheBumpLayersAndReadOnly) {
  EXPECT_EQ(set(QX_SCOPE_BUMP, 0, QX_ATTR_TILING, 1.0), kDone);
  EXPECT_EQ(get(QX_SCOPE_GLOBAL, 0, QX_ATTR_TILING), 1.0);
  EXPECT_EQ(get(QX_SCOPE_LIGHTS, 0, QX_ATTR_TILING), 1.0);
  // The refused value 0.0 differs from the stored 1.0, so a set that slipped through would be seen
  // in the field afterwards.
  EXPECT_EQ(set(QX_SCOPE_GLOBAL, 0, QX_ATTR_TILING, 0.0), 0);
  EXPECT_EQ(set(QX_SCOPE_LIGHTS, 0, QX_ATTR_TILING, 0.0), 0);
  EXPECT_EQ(t->bump.tiling, 1.0);
  EXPECT_EQ(layer0()->tiling, 0.0);
}

TEST_F(Attributes, LightStateTakesAnInt16AndAnswersADouble) {
  // Only the first two bytes of the set buffer are read.
  unsigned char in[8];
  // Were all eight bytes taken as a double, this filler would make it an enormous number instead
  // of 1.
  std::memset(in, 0x7F, sizeof in);
  const int16_t on = 1;
  std::memcpy(in, &on, sizeof on);
  EXPECT_EQ(QX_SetAttr(t, QX_SCOPE_LIGHTS, 2, QX_ATTR_LIGHT_STATE, in), kDone);
  EXPECT_EQ(t->lights[1].state, 1);
  EXPECT_EQ(get(QX_SCOPE_LIGHTS, 2, QX_ATTR_LIGHT_STATE), 1.0);

  int16_t type = -7;
  EXPECT_EQ(QX_SetAttr(t, QX_SCOPE_LIGHTS, 3, QX_ATTR_LIGHT_TYPE, &type), kDone);
  EXPECT_EQ(t->lights[2].type, -7);
  EXPECT_EQ(get(QX_SCOPE_LIGHTS, 3, QX_ATTR_LIGHT_TYPE), -7.0);
}

TEST_F(Attributes, ColourAlphaIsSetOnlyThroughTheWholeColour) {
  // The layer's alpha starts at 1.0, so trying 0.5 would leave a visible trace if either refused
  // call had any effect.
  EXPECT_EQ(set(0, 0, QX_ATTR_FOREGROUND_ALPHA, 0.5), 0);
  EXPECT_EQ(set(0, 0, QX_ATTR_BACKGROUND_ALPHA, 0.5), 0);
  EXPECT_EQ(layer0()->foreColor.a, 1.0);
  Rgba fore{0.1, 0.2, 0.3, 0.5};
  EXPECT_EQ(QX_SetAttr(t, 0, 0, QX_ATTR_FOREGROUND, &fore), kDone);
  EXPECT_EQ(layer0()->foreColor.a, 0.5);
  EXPECT_EQ(get(0, 0, QX_ATTR_FOREGROUND_ALPHA), 0.5);
  EXPECT_EQ(get(0, 0, QX_ATTR_FOREGROUND_RED), 0.1);
}

TEST_F(Attributes, RandomnessOfAllLights) {
  EXPECT_EQ(set(QX_SCOPE_LIGHTS, 0, QX_ATTR_ALL_RANDOMNESS, 0.2), kDone);
  for (const Light &light : t->lights) EXPECT_EQ(light.randomness, 0.2);
  // After this, light 1 holds 0.7 while the others keep 0.2. The all-lights id then answers 0.7,
  // since it reads light 1 and neither averages nor compares.
  EXPECT_EQ(set(QX_SCOPE_LIGHTS, 1, QX_ATTR_LIGHT_RANDOMNESS, 0.7), kDone);
  EXPECT_EQ(get(QX_SCOPE_LIGHTS, 0, QX_ATTR_ALL_RANDOMNESS), 0.7);
  EXPECT_EQ(get(QX_SCOPE_LIGHTS, 3, QX_ATTR_LIGHT_RANDOMNESS), 0.2);
}

TEST_F(Attributes, NullTextureIsRefused) {
  Buffer out;
  for (int16_t scope :
       {int16_t{0}, int16_t{QX_SCOPE_BUMP}, int16_t{QX_SCOPE_GLOBAL}, int16_t{QX_SCOPE_LIGHTS}}) {
    EXPECT_EQ(QX_GetAttr(nullptr, scope, 1, QX_ATTR_NAME, out.bytes), 0);
    EXPECT_EQ(QX_GetAttr(nullptr, scope, 1, QX_ATTR_TILING, out.bytes), 0);
    // The sentinel buffer doubles as the set's input, so the single check at the end covers the
    // gets and the sets at all four scopes.
    EXPECT_EQ(QX_SetAttr(nullptr, scope, 1, QX_ATTR_TILING, out.bytes), 0);
  }
  EXPECT_TRUE(out.sentinelFrom(0));
}

// ---- texts ----------------------------------------------------------------------

// Text in a heap block of exactly its length, with no terminator: a read past
// the characters that set needs is caught by the address sanitizer.
std::unique_ptr<char[]> unterminated(size_t n, char c) {
  // The block has no spare byte, so reading even one character too many leaves the allocation.
  // Without the sanitizer such a read could pass unnoticed.
  std::unique_ptr<char[]> text(new char[n]);
  std::memset(text.get(), c, n);
  return text;
}

TEST_F(Attributes, LayerTextsAreCutToTheirFields) {
  struct Case {
    int16_t scope, id;
    // One less than the field's size, since these four fields always keep a terminator: 31 of 32
    // for names and 127 of 128 for picture files.
    size_t keep; // characters the field keeps
    size_t offset, size;
  };
  const Case cases[] = {
      {0, QX_ATTR_NAME, 31, offsetof(ColorLayer, name), 32},
      {0, QX_ATTR_PICTURE_FILE, 127, offsetof(ColorLayer, pictureFile), 128},
      {QX_SCOPE_BUMP, QX_ATTR_NAME, 31, offsetof(Texture, bump.name), 32},
      {QX_SCOPE_BUMP, QX_ATTR_PICTURE_FILE, 127, offsetof(Texture, bump.pictureFile), 128},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("scope " + std::to_string(c.scope) + " id " + std::to_string(c.id));
    // The offsets in the cases count from different records: those of scope 0 from the ColorLayer,
    // those of the bump scope from the Texture that contains the bump layer.
    auto *record = c.scope == 0 ? reinterpret_cast<unsigned char *>(layer0())
                                : reinterpret_cast<unsigned char *>(t);
    // Longer than the field, terminated: cut to keep characters.
    std::string longText(c.keep + 9, 'L');
    // The bytes right behind the field are noted before the set, because a copy that is one
    // character or terminator too long would land there.
    Bytes after(record + c.offset + c.size, record + c.offset + c.size + 8);
    EXPECT_EQ(QX_SetAttr(t, c.scope, 0, c.id, longText.data()), kDone);
    // Building the string stops at the first zero, so this also requires the terminator to sit
    // right after the kept characters. For a name, 40 characters go in and 31 must come back.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(record + c.offset)), longText.substr(0, c.keep));
    EXPECT_EQ(Bytes(record + c.offset + c.size, record + c.offset + c.size + 8), after)
        << "the field was overrun";
    Buffer out;
    EXPECT_EQ(QX_GetAttr(t, c.scope, 0, c.id, out.bytes), kDone);
    EXPECT_TRUE(out.holds(textBytes(longText.substr(0, c.keep))));

    // Exactly keep characters without a terminator: read no further.
    auto exact = unterminated(c.keep, 'E');
    EXPECT_EQ(QX_SetAttr(t, c.scope, 0, c.id, exact.get()), kDone);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(record + c.offset)), std::string(c.keep, 'E'));

    // A shorter text: get writes it and its terminator, nothing more.
    char shortText[] = "ab";
    // The field was just full of E's. Get has to stop at the new terminator and must not pass on
    // whatever the longer text left behind it.
    EXPECT_EQ(QX_SetAttr(t, c.scope, 0, c.id, shortText), kDone);
    Buffer shortOut;
    EXPECT_EQ(QX_GetAttr(t, c.scope, 0, c.id, shortOut.bytes), kDone);
    EXPECT_TRUE(shortOut.holds(textBytes("ab")));
  }
}

TEST_F(Attributes, TextureAndLightingNamesMove32BytesLikeStrncpy) {
  struct Case {
    int16_t scope;
    char *field;
  };
  // The cases hold pointers into the fixture's own texture, so the checks see the raw fields,
  // including the bytes after a terminator.
  const Case cases[] = {{QX_SCOPE_GLOBAL, t->name}, {QX_SCOPE_LIGHTS, t->lightingName}};
  for (const Case &c : cases) {
    SCOPED_TRACE("scope " + std::to_string(c.scope));
    const Bytes nextBefore(c.field + 32, c.field + 40);

    // A short text is followed by zeros up to 32 bytes, both ways.
    std::memset(c.field, 'Q', 32);
    // The Q's placed in the field ensure that the zeros found afterwards were written by set and
    // were not there from the start.
    char shortText[] = "ab";
    EXPECT_EQ(QX_SetAttr(t, c.scope, 0, QX_ATTR_NAME, shortText), kDone);
    EXPECT_EQ(Bytes(c.field, c.field + 32), strncpy32("ab"));
    Buffer out;
    EXPECT_EQ(QX_GetAttr(t, c.scope, 0, QX_ATTR_NAME, out.bytes), kDone);
    EXPECT_TRUE(out.holds(strncpy32("ab")));

    // 32 characters and more: 32 characters and no terminator. The caller's
    // unterminated 32 bytes are read no further.
    auto exact = unterminated(32, 'X');
    // Here the 32nd character is kept and takes the place a terminator would have, unlike a
    // layer's name, which is cut at 31.
    EXPECT_EQ(QX_SetAttr(t, c.scope, 0, QX_ATTR_NAME, exact.get()), kDone);
    EXPECT_EQ(Bytes(c.field, c.field + 32), Bytes(32, 'X'));
    std::string longText(45, 'Y');
    EXPECT_EQ(QX_SetAttr(t, c.scope, 0, QX_ATTR_NAME, longText.data()), kDone);
    EXPECT_EQ(Bytes(c.field, c.field + 32), Bytes(32, 'Y'));
    // Checked after both full-length sets, so it covers a terminator written as a 33rd byte as
    // well as an unlimited copy of the 45 characters.
    EXPECT_EQ(Bytes(c.field + 32, c.field + 40), nextBefore) << "the field was overrun";

    // Get reads the 32-byte field without a terminator and writes exactly 32 bytes.
    Buffer full;
    EXPECT_EQ(QX_GetAttr(t, c.scope, 0, QX_ATTR_NAME, full.bytes), kDone);
    EXPECT_TRUE(full.holds(Bytes(32, 'Y')));
  }
}

// ---- pins through the layer's map ------------------------------------------------

TEST_F(Attributes, PinsOfANewLayer) {
  // The default map runs from opaque black (pin 0) to opaque white (pin 1).
  EXPECT_EQ(get(0, 0, QX_ATTR_PIN_TRANSPARENCY_LEFT), 1.0);
  EXPECT_EQ(get(0, 0, QX_ATTR_PIN_LOCATION), 0.0);
  EXPECT_EQ(get(0, 1, QX_ATTR_PIN_LOCATION), 1.0);
  Rgba c{};
  EXPECT_EQ(QX_GetAttr(t, 0, 1, QX_ATTR_PIN_COLOR_RIGHT, &c), kDone);
  EXPECT_TRUE(sameRgba(c, Rgba{1, 1, 1, 1}));
  Buffer out;
  // A new map has just the two end pins, so index 2 is already past the end here, whereas the
  // two-layer texture's layer 1 accepts it.
  EXPECT_EQ(QX_GetAttr(t, 0, 2, QX_ATTR_PIN_LOCATION, out.bytes), 0);
  EXPECT_EQ(QX_GetAttr(t, 0, -1, QX_ATTR_PIN_COLOR_LEFT, out.bytes), 0);
  EXPECT_TRUE(out.sentinelFrom(0));
}

TEST_F(Attributes, EndPinsAnswerDoneWhateverTheMapTakes) {
  // Pin 0 has no span on its left and never moves; the set still answers done.
  Rgba red{1, 0, 0, 1};
  // Done means that the request was understood, not that the map changed. A caller who needs to
  // know has to read the pin again, as this test does below.
  EXPECT_EQ(QX_SetAttr(t, 0, 0, QX_ATTR_PIN_COLOR_LEFT, &red), kDone);
  double x = 0.25;
  EXPECT_EQ(QX_SetAttr(t, 0, 1, QX_ATTR_PIN_LOCATION, &x), kDone);
  Pin p0 = readPin(t, 0, 0), p1 = readPin(t, 0, 1);
  EXPECT_TRUE(sameRgba(p0.right, Rgba{0, 0, 0, 1}));
  EXPECT_EQ(p1.location, 1.0);
  // Its right colour does take effect, also through the transparency.
  EXPECT_EQ(QX_SetAttr(t, 0, 0, QX_ATTR_PIN_COLOR_RIGHT, &red), kDone);
  // The transparency id sets the alpha as given, not 1 minus it: 0.25 becomes an alpha of 0.25,
  // and the red set just before stays.
  EXPECT_EQ(set(0, 0, QX_ATTR_PIN_TRANSPARENCY_RIGHT, 0.25), kDone);
  EXPECT_TRUE(sameRgba(readPin(t, 0, 0).right, Rgba{1, 0, 0, 0.25}));
}

TEST_F(Attributes, PinsOfALayerWithoutAMapAreRefused) {
  // The pointer has to be cleared after the release, otherwise the calls below and the fixture's
  // own clean-up would work with freed memory.
  qx::colorMapFree(layer0()->colorMap);
  layer0()->colorMap = nullptr;
  Buffer out;
  // These are the five pin ids: both colours, both transparencies and the location.
  for (int16_t id = 32; id <= 36; ++id) {
    EXPECT_EQ(QX_GetAttr(t, 0, 0, id, out.bytes), 0) << "id " << id;
    EXPECT_EQ(set(0, 0, id, 0.5), 0) << "id " << id;
  }
  EXPECT_TRUE(out.sentinelFrom(0));
  // A refused set must not create a map for a layer that has none.
  EXPECT_EQ(layer0()->colorMap, nullptr);
}

} // namespace
