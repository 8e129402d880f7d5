#include "attr_catalog.h"

#include "errors.h"
#include "handles.h"
#include "labels.h"
#include "text.h"

#include <array>

namespace qxtex {
namespace {

constexpr Where kAllPlaces[] = {Where::Layer, Where::Bump, Where::Global, Where::Lighting,
                                Where::Light};

// How a value travels, from the forms that get and set move.
Form formOf(const QXE_AttrInfo &info) {
  if (info.getType == QXE_VALUE_TEXT || info.getType == QXE_VALUE_CHARS) return Form::Text;
  // Must come before the switch, which looks at the get form alone and would call this a plain
  // Double.
  if (info.getType == QXE_VALUE_DOUBLE && info.setType == QXE_VALUE_INT16) return Form::DoubleInt16;
  switch (info.getType) {
  case QXE_VALUE_INT16:
    return Form::Int16;
  case QXE_VALUE_POINT3:
    return Form::Point3;
  case QXE_VALUE_RGBA:
    return Form::Rgba;
  default:
    return Form::Double; // also the id that is accepted and holds nothing
  }
}

// Characters a text keeps: one fewer than its bytes when it ends in a
// terminator (layer and bump names 31, pictures 127); the texture's and the
// lighting's names may fill their 32 bytes.
size_t maxTextOf(const QXE_AttrInfo &info) {
  return info.getType == QXE_VALUE_TEXT ? static_cast<size_t>(info.getSize) - 1
                                        : static_cast<size_t>(info.getSize);
}

// Index 0 lets layer 0 answer for every layer: attributes are looked up per kind of place, not per
// layer.
int16_t placeScope(Where where) {
  return scopeOf(Place{where, 0});
}

std::vector<Attr> discover(Where where) {
  std::vector<Attr> attrs;
  for (int16_t id = 0; id < QX_ATTR_COUNT; ++id) {
    // Randomness of all lights sets what each light's Randomness holds: the
    // lights show it.
    if (id == QX_ATTR_ALL_RANDOMNESS) continue;
    QXE_AttrInfo info;
    if (QXE_GetAttrInfo(id, 0, placeScope(where), &info) != 1) continue;
    if (!(info.access & QXE_CAN_GET)) continue;
    // A light's own settings need its number; the lighting is the rest.
    if ((where == Where::Light) != (info.sub == QXE_SUB_LIGHT)) continue;
    const Form form = formOf(info);
    attrs.push_back(Attr{id, info.name, labelOf(info.name), form,
                         form == Form::Text ? maxTextOf(info) : 0, info.sub == QXE_SUB_PIN,
                         (info.access & QXE_CAN_SET) != 0, info.getType != QXE_VALUE_NONE, false});
  }
  // Restatements: "<name of a colour or point> (...)" and "... (XYZ)".
  for (Attr &attr : attrs) {
    if (attr.name.size() > 6 && attr.name.ends_with("(XYZ)")) attr.restates = true;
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
  // A texture without a single colour layer counts as a failed allocation too, so callers may use
  // layer 0 unchecked.
  if (!texture || QX_CountColorLayers(texture.get()) < 1)
    throw ToolError("out of memory for a new texture");
  return texture;
}

// The entries must stand in the order of the enum Where, whose value is the index. The first call
// for any place fills all five.
const std::vector<Attr> &attrsAt(Where where) {
  static const std::array<std::vector<Attr>, 5> catalogue = {
      discover(Where::Layer), discover(Where::Bump), discover(Where::Global),
      discover(Where::Lighting), discover(Where::Light)};
  return catalogue[static_cast<size_t>(where)];
}

// The tail " (X)" is four characters long, so "Rotation (X)" with its twelve leaves the first
// eight, "Rotation".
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

const Attr *findAttr(Where where, std::string_view name) {
  const auto &attrs = attrsAt(where);
  for (const Attr &attr : attrs)
    if (sameName(attr.name, name)) return &attr;
  // The label, spelled right ("Foreground Color" for "Forground Color").
  for (const Attr &attr : attrs)
    if (attr.label != attr.name && sameName(attr.label, name)) return &attr;
  const Attr *only = nullptr;
  for (const Attr &attr : attrs) {
    if (stemOf(attr.name) == attr.name || !sameName(stemOf(attr.name), name)) continue;
    if (only) return nullptr;
    only = &attr;
  }
  return only;
}

// The result is in X, Y, Z order whatever the ids, and one missing axis empties it, so callers get
// three pointers or none.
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

// Uses findAttr, so a stem counts as well, but a place where the stem is ambiguous is left out.
std::vector<Where> placesWithName(std::string_view name) {
  std::vector<Where> places;
  for (Where where : kAllPlaces)
    if (findAttr(where, name)) places.push_back(where);
  return places;
}

} // namespace qxtex
