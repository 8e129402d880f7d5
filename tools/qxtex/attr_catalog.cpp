/*
 * Finds out by trial which attributes the library offers at each place, and looks them up by name.
 * discover asks a scratch texture for every named id up to kLastId and notes whether it needs a
 * sub-number, holds a value and can be set. attrsAt runs this once for each place at first use and
 * keeps the tables, which the lookup functions search. The pointers that findAttr and
 * findAxisGroup return lead into these tables and stay valid while the program runs. scopeOf and
 * subOf turn a place into the numbers the library's calls take.
 */
#include "attr_catalog.h"

#include "errors.h"
#include "handles.h"
#include "text.h"

#include <array>
#include <cstring>

namespace qxtex {
namespace {

constexpr int16_t kLastId = 66;
constexpr Where kAllPlaces[] = {Where::Layer, Where::Bump, Where::Global, Where::Lighting,
                                Where::Light};

// What the type codes do not say: the texts report code 1, and three ids take
// or give 16-bit values although they report code 1.
Form formOf(int16_t id) {
  switch (id) {
  case kAttrName:
  case kAttrPicture:
    return Form::Text;
  case kAttrGeometry:
    return Form::Int16;
  case kAttrLightState:
  case kAttrLightState + 1: // the light's Type
    return Form::DoubleInt16;
  default:
    break;
  }
  switch (QX_GetAttrType(id)) {
  case 0:
    return Form::Int16;
  case 2:
    return Form::Point3;
  case 3:
    return Form::Rgba;
  default:
    return Form::Double;
  }
}

// Characters a text field keeps: layer and bump names 31, pictures 127, and the
// texture's and the lighting's names 32 (they may fill their 32 bytes).
size_t maxTextOf(int16_t id, Where where) {
  if (id == kAttrPicture) return 127;
  return where == Where::Global || where == Where::Lighting ? 32 : 31;
}

std::string nameOf(int16_t id) {
  const char *name = QX_GetAttrName(id);
  if (name && *name) return name;
  if (id == kAttrPicture) return "Picture File";
  return "";
}

struct Probe {
  QX_Texture *texture;
  Place place;
  int16_t sub;
};

// The library answers -1 for success. The buffer is filled beforehand so that bytes the call
// leaves alone can be told from written ones; it must hold 160 bytes.
bool getAccepted(const Probe &p, int16_t id, unsigned char fill, unsigned char *buffer) {
  std::memset(buffer, fill, 160);
  return QX_GetAttr(p.texture, scopeOf(p.place), p.sub, id, buffer) == -1;
}

std::vector<Attr> discover(Where where) {
  // Two scratch textures: one answers gets, the other takes the probing sets.
  TexturePtr reader = newTexture();
  TexturePtr writer = newTexture();
  Place place{where, static_cast<int16_t>(where == Where::Light ? 1 : 0)};
  // Per-pin ids need a pin (sub 0 is the map's first pin), per-light ids a light
  // number; the lighting is what scope -3 answers without one.
  int16_t sub = where == Where::Light ? 1 : 0;
  // Pin 0 exists, so a layer is asked with -1 for no pin; elsewhere 0 stands for no sub-number.
  int16_t noSub = where == Where::Layer ? -1 : 0;

  std::vector<Attr> attrs;
  unsigned char a[160], b[160];
  for (int16_t id = 0; id <= kLastId; ++id) {
    std::string name = nameOf(id);
    if (name.empty()) continue;
    Probe with{reader.get(), place, sub};
    Probe without{reader.get(), place, noSub};
    if (!getAccepted(with, id, 0xAA, a)) continue;
    bool needsSub = !getAccepted(without, id, 0xAA, b);
    // Lights and the lighting share scope -3, so an id that answers without a light number belongs
    // to the lighting's table.
    if (where == Where::Light && !needsSub) continue; // a lighting setting
    // An id may be accepted without holding anything: then the buffer keeps its fill.
    getAccepted(with, id, 0xAA, a);
    getAccepted(with, id, 0x55, b);
    // A written first byte is the same in both runs, while an untouched one reads 0xAA in one and
    // 0x55 in the other.
    bool hasValue = a[0] == b[0];
    unsigned char value[160];
    getAccepted(with, id, 0, value);
    Form form = formOf(id);
    if (form == Form::DoubleInt16) {
      double d;
      std::memcpy(&d, value, sizeof d);
      // The get gave a double but the set takes 16 bits: 1.0 becomes the integer 1 in the first
      // two bytes.
      auto s = static_cast<int16_t>(d);
      std::memset(value, 0, sizeof value);
      std::memcpy(value, &s, sizeof s);
    }
    // Setting back the value just read tests whether the id can be set; reader keeps its defaults
    // for the ids still to come.
    bool settable = QX_SetAttr(writer.get(), scopeOf(place), sub, id, value) == -1;
    Attr attr{id,
              name,
              form,
              form == Form::Text ? maxTextOf(id, where) : 0,
              where == Where::Layer && needsSub,
              settable,
              hasValue,
              false};
    attrs.push_back(attr);
  }
  // Restatements: "<name of a colour or point> (...)" and "... (XYZ)".
  for (Attr &attr : attrs) {
    if (attr.name.size() > 6 && attr.name.ends_with("(XYZ)")) attr.restates = true;
    // With a colour named Tint, an attribute Tint (Red) is marked, as the whole already holds its
    // value; Tint itself has no bracket and is not.
    for (const Attr &whole : attrs) {
      if (whole.form != Form::Rgba && whole.form != Form::Point3) continue;
      if (attr.name.starts_with(whole.name + " (")) attr.restates = true;
    }
  }
  return attrs;
}

} // namespace

TexturePtr newTexture() {
  TexturePtr texture(QX_AllocTexture());
  if (!texture || QX_CountColorLayers(texture.get()) < 1)
    throw ToolError("out of memory for a new texture");
  return texture;
}

// Layers use their own index from 0 up, so the fixed places take negative scopes. The lighting and
// its lights both give -3 and differ only by the sub-number from subOf.
int16_t scopeOf(const Place &place) {
  switch (place.where) {
  case Where::Layer:
    return place.index;
  case Where::Bump:
    return -1;
  case Where::Global:
    return -2;
  default:
    return -3;
  }
}

int16_t subOf(const Place &place, int16_t pin) {
  if (place.where == Where::Light) return place.index;
  return place.where == Where::Layer ? pin : 0;
}

std::string describe(const Place &place) {
  switch (place.where) {
  case Where::Layer:
    return "layer " + std::to_string(place.index);
  case Where::Bump:
    return "the bump layer";
  case Where::Global:
    return "the texture";
  case Where::Lighting:
    return "the lighting";
  default:
    return "light " + std::to_string(place.index);
  }
}

const char *whereName(Where where) {
  switch (where) {
  case Where::Layer:
    return "layer";
  case Where::Bump:
    return "bump";
  case Where::Global:
    return "global";
  case Where::Lighting:
    return "lighting";
  default:
    return "light";
  }
}

const std::vector<Attr> &attrsAt(Where where) {
  // The order must match the numeric values of Where, which index the array.
  static const std::array<std::vector<Attr>, 5> catalogue = {
      discover(Where::Layer), discover(Where::Bump), discover(Where::Global),
      discover(Where::Lighting), discover(Where::Light)};
  return catalogue[static_cast<size_t>(where)];
}

// Translate (X) gives Translate; a name without an axis gives an empty string.
std::string axisStem(const std::string &name) {
  for (const char *axis : {" (X)", " (Y)", " (Z)"})
    if (name.ends_with(axis)) return name.substr(0, name.size() - 4);
  return "";
}

namespace {

std::string stemOf(const std::string &name) {
  size_t at = name.find(" (");
  return at == std::string::npos ? name : name.substr(0, at);
}

} // namespace

// An equal name wins. Otherwise name may leave out the bracketed part, but only if a single
// attribute fits: with Size (A) and Size (B), Size gives null.
const Attr *findAttr(Where where, std::string_view name) {
  const auto &attrs = attrsAt(where);
  for (const Attr &attr : attrs)
    if (sameName(attr.name, name)) return &attr;
  const Attr *only = nullptr;
  for (const Attr &attr : attrs) {
    if (stemOf(attr.name) == attr.name || !sameName(stemOf(attr.name), name)) continue;
    if (only) return nullptr;
    only = &attr;
  }
  return only;
}

// The group is whole or empty: three attributes in X, Y, Z order, or none if an axis is missing.
std::vector<const Attr *> findAxisGroup(Where where, std::string_view stem) {
  std::vector<const Attr *> group;
  for (const char *axis : {" (X)", " (Y)", " (Z)"}) {
    const Attr *attr = nullptr;
    for (const Attr &a : attrsAt(where))
      if (sameName(a.name, std::string(stem) + axis)) attr = &a;
    if (!attr) return {};
    group.push_back(attr);
  }
  return group;
}

std::vector<std::string> attrNames(Where where) {
  std::vector<std::string> names;
  for (const Attr &attr : attrsAt(where)) names.push_back(attr.name);
  return names;
}

std::vector<Where> placesWithName(std::string_view name) {
  std::vector<Where> places;
  for (Where where : kAllPlaces)
    if (findAttr(where, name)) places.push_back(where);
  return places;
}

} // namespace qxtex
