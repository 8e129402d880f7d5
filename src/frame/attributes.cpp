// Attribute access: finds the cell of an id at a scope in the attribute table
// and moves the value between the caller's buffer and the field the way the
// cell's access says.

#include "frame/attributes.h"

#include "colormap/colormap.h"
#include "frame/attr_table.h"

#include <cstddef>
#include <cstring>
#include <iterator>

namespace qx {
namespace {

constexpr int16_t kDone = -1;
constexpr int16_t kRefused = 0;

// A magnification at or below this floor is stored as the floor and read as 0.
constexpr double kMinMagnification = 0.0001;

// Where one attribute value lives.
struct Place {
  AttrCell cell;
  std::byte *record; // the texture, the colour layer or the light
  int16_t sub;       // the pin index for the pin ids
  std::byte *field() const { return record + cell.offset; }
  ColorLayer *layer() const { return reinterpret_cast<ColorLayer *>(record); }
};

// The buffer and the fields are reached bytewise: the caller's buffer has no
// particular alignment.
template <typename T> T load(const void *from) {
  T value;
  std::memcpy(&value, from, sizeof value);
  return value;
}
template <typename T> void store(void *to, const T &value) {
  std::memcpy(to, &value, sizeof value);
}

// Length of text, reading no byte past its terminator nor past limit bytes.
size_t boundedLength(const char *text, size_t limit) {
  const void *end = std::memchr(text, '\0', limit);
  return end ? static_cast<size_t>(static_cast<const char *>(end) - text) : limit;
}

// ---- the accesses ---------------------------------------------------------
// Each get answers true when it wrote the value to buffer, each set true when
// it took the value; a false answer has touched neither buffer nor texture.

using GetFn = bool (*)(const Place &, void *buffer);
using SetFn = bool (*)(const Place &, const void *buffer);

bool refuseGet(const Place &, void *) {
  return false;
}
bool refuseSet(const Place &, const void *) {
  return false;
}
bool acceptGet(const Place &, void *) {
  return true;
}
bool acceptSet(const Place &, const void *) {
  return true;
}

bool getRaw(const Place &p, void *buffer) {
  std::memcpy(buffer, p.field(), p.cell.size);
  return true;
}
bool setRaw(const Place &p, const void *buffer) {
  std::memcpy(p.field(), buffer, p.cell.size);
  return true;
}

// The first double of the field: Scale (XYZ) reads x, all-lights reads light 1.
bool getFirstDouble(const Place &p, void *buffer) {
  std::memcpy(buffer, p.field(), sizeof(double));
  return true;
}

// Layer and bump texts: the field keeps at most size - 1 characters and always
// its terminator; get writes the text and its terminator, nothing more.
bool getText(const Place &p, void *buffer) {
  const char *text = reinterpret_cast<const char *>(p.field());
  size_t n = boundedLength(text, p.cell.size - 1u);
  std::memcpy(buffer, text, n);
  static_cast<char *>(buffer)[n] = '\0';
  return true;
}
bool setText(const Place &p, const void *buffer) {
  const char *text = static_cast<const char *>(buffer);
  size_t n = boundedLength(text, p.cell.size - 1u);
  char *field = reinterpret_cast<char *>(p.field());
  std::memmove(field, text, n);
  field[n] = '\0';
  return true;
}

// The texture's name and lighting name: 32 bytes both ways, zero-padded after
// a shorter text, with no terminator after a text of 32 characters or more.
bool getText32(const Place &p, void *buffer) {
  std::strncpy(static_cast<char *>(buffer), reinterpret_cast<const char *>(p.field()), p.cell.size);
  return true;
}
bool setText32(const Place &p, const void *buffer) {
  std::strncpy(reinterpret_cast<char *>(p.field()), static_cast<const char *>(buffer), p.cell.size);
  return true;
}

bool setScaleAll(const Place &p, const void *buffer) {
  double v = load<double>(buffer);
  store(p.field(), Point3{v, v, v});
  return true;
}

bool getMagnification(const Place &p, void *buffer) {
  double v = load<double>(p.field());
  store(buffer, v > kMinMagnification ? v : 0.0);
  return true;
}
bool setMagnification(const Place &p, const void *buffer) {
  double v = load<double>(buffer);
  store(p.field(), v > kMinMagnification ? v : kMinMagnification);
  return true;
}

bool getComplement(const Place &p, void *buffer) {
  store(buffer, 1.0 - load<double>(p.field()));
  return true;
}
bool setComplement(const Place &p, const void *buffer) {
  store(p.field(), 1.0 - load<double>(buffer));
  return true;
}

bool getShortAsDouble(const Place &p, void *buffer) {
  store(buffer, static_cast<double>(load<int16_t>(p.field())));
  return true;
}

bool setAllLights(const Place &p, const void *buffer) {
  double v = load<double>(buffer);
  for (int light = 0; light < 3; ++light) store(p.field() + light * sizeof(Light), v);
  return true;
}

// ---- pins of the layer's colour map ------------------------------------------

enum Side { kLeft, kRight };

struct PinView {
  double location;
  Rgba color[2]; // left, right
};

// False when the layer's map has no pin sub (or the layer has no map).
bool readPin(const Place &p, PinView *pin) {
  const ColorMap *map = p.layer()->colorMap;
  if (!map) return false;
  return colorMapEnumPin(map, p.sub, &pin->location, &pin->color[kLeft], &pin->color[kRight]) !=
         kPinNone;
}

void modifyPinColor(const Place &p, Side side, const Rgba &color) {
  colorMapModifyPin(&p.layer()->colorMap, p.sub, nullptr, side == kLeft ? &color : nullptr,
                    side == kRight ? &color : nullptr);
}

template <Side side> bool getPinColor(const Place &p, void *buffer) {
  PinView pin;
  if (!readPin(p, &pin)) return false;
  store(buffer, pin.color[side]);
  return true;
}
template <Side side> bool getPinAlpha(const Place &p, void *buffer) {
  PinView pin;
  if (!readPin(p, &pin)) return false;
  store(buffer, pin.color[side].a);
  return true;
}
bool getPinLocation(const Place &p, void *buffer) {
  PinView pin;
  if (!readPin(p, &pin)) return false;
  store(buffer, pin.location);
  return true;
}

// The pin sets answer done once the pin exists, whatever the map makes of the
// change (an end pin takes only its inner colour and never moves).
template <Side side> bool setPinColor(const Place &p, const void *buffer) {
  PinView pin;
  if (!readPin(p, &pin)) return false;
  modifyPinColor(p, side, load<Rgba>(buffer));
  return true;
}
template <Side side> bool setPinAlpha(const Place &p, const void *buffer) {
  PinView pin;
  if (!readPin(p, &pin)) return false;
  Rgba color = pin.color[side];
  color.a = load<double>(buffer);
  modifyPinColor(p, side, color);
  return true;
}
bool setPinLocation(const Place &p, const void *buffer) {
  PinView pin;
  if (!readPin(p, &pin)) return false;
  double location = load<double>(buffer);
  colorMapModifyPin(&p.layer()->colorMap, p.sub, &location, nullptr, nullptr);
  return true;
}

// ---- the access registry ------------------------------------------------------

struct AccessOps {
  Access access;
  GetFn get;
  SetFn set;
};

constexpr AccessOps kAccessOps[] = {
    {Access::kNone, refuseGet, refuseSet},
    {Access::kAccepted, acceptGet, acceptSet},
    {Access::kRaw, getRaw, setRaw},
    {Access::kGetOnly, getRaw, refuseSet},
    {Access::kText, getText, setText},
    {Access::kText32, getText32, setText32},
    {Access::kScaleAll, getFirstDouble, setScaleAll},
    {Access::kMagnification, getMagnification, setMagnification},
    {Access::kComplement, getComplement, setComplement},
    {Access::kShortAsDouble, getShortAsDouble, setRaw},
    {Access::kAllLights, getFirstDouble, setAllLights},
    {Access::kPinLeft, getPinColor<kLeft>, setPinColor<kLeft>},
    {Access::kPinRight, getPinColor<kRight>, setPinColor<kRight>},
    {Access::kPinLeftAlpha, getPinAlpha<kLeft>, setPinAlpha<kLeft>},
    {Access::kPinRightAlpha, getPinAlpha<kRight>, setPinAlpha<kRight>},
    {Access::kPinLocation, getPinLocation, setPinLocation},
};
static_assert(std::size(kAccessOps) == static_cast<size_t>(Access::kCount), "one entry per access");

constexpr bool opsInOrder() {
  for (size_t i = 0; i < std::size(kAccessOps); ++i)
    if (static_cast<size_t>(kAccessOps[i].access) != i) return false;
  return true;
}
static_assert(opsInOrder(), "entries in the order of Access");

const AccessOps &opsOf(const AttrCell &cell) {
  return kAccessOps[static_cast<size_t>(cell.access)];
}

// ---- dispatch -----------------------------------------------------------------

// Finds where attribute id lives at scope; false when it is refused there: an
// unknown id or scope, an id the scope does not have, a layer index naming no
// layer, or a light number outside 1..3 for the per-light ids.
bool locate(Texture *texture, int16_t scope, int16_t sub, int16_t id, Place *place) {
  const AttrInfo *info = AttrLookup(id);
  if (!texture || !info) return false;
  const AttrCell *cell = cellAt(*info, scope);
  if (!cell || cell->access == Access::kNone) return false;
  std::byte *record = reinterpret_cast<std::byte *>(texture);
  if (scope >= 0) {
    ColorLayer *layer = GetLayer(texture, scope);
    if (!layer) return false;
    record = reinterpret_cast<std::byte *>(layer);
  } else if (cell->base == Base::kLight) {
    if (sub < 1 || sub > 3) return false;
    record = reinterpret_cast<std::byte *>(&texture->lights[sub - 1]);
  }
  *place = Place{*cell, record, sub};
  return true;
}

} // namespace

int16_t GetAttr(Texture *texture, int16_t scope, int16_t sub, int16_t id, void *buffer) {
  Place place;
  if (!locate(texture, scope, sub, id, &place)) return kRefused;
  return opsOf(place.cell).get(place, buffer) ? kDone : kRefused;
}

int16_t SetAttr(Texture *texture, int16_t scope, int16_t sub, int16_t id, const void *buffer) {
  Place place;
  if (!locate(texture, scope, sub, id, &place)) return kRefused;
  return opsOf(place.cell).set(place, buffer) ? kDone : kRefused;
}

int16_t AttrTypeOf(int16_t id) {
  const AttrInfo *info = AttrLookup(id);
  return info ? info->type : kAttrDouble;
}

const char *AttrNameOf(int16_t id) {
  const AttrInfo *info = AttrLookup(id);
  return info ? info->name : nullptr;
}

} // namespace qx
