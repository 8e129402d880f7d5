/*
 * Builds tables of value and name pairs from the library's attribute descriptions, and looks names
 * and values up in them in both directions. Each table is a function-local static: it is filled on
 * first use, stays unchanged for the rest of the run, and is handed out by reference. valueNamesOf
 * picks the table for an attribute, and the lookups go through it, so an attribute added there is
 * at once known to valueByName, nameOf and uniqueNameOf.
 */
#include "value_names.h"

#include "labels.h"
#include "param_groups.h"
#include "text.h"

namespace qxtex {
namespace {

QXE_AttrInfo infoOf(int16_t id, int16_t kind, int16_t scope) {
  // Zeroed first, so that fields the call does not fill read as zero; a valueCount of 0 then gives
  // an empty list.
  QXE_AttrInfo info{};
  QXE_GetAttrInfo(id, kind, scope, &info);
  return info;
}

// The values that the library names.
std::vector<NamedValue> namedValues(int16_t id, int16_t scope) {
  const QXE_AttrInfo info = infoOf(id, 0, scope);
  std::vector<NamedValue> values;
  for (int16_t i = 0; i < info.valueCount; ++i)
    values.push_back({info.values[i].value, info.values[i].name});
  return values;
}

// The choices that the parameter description of a kind's setting offers.
std::vector<NamedValue> fromMenu(int16_t id, int16_t kind, int16_t scope) {
  std::vector<NamedValue> values;
  for (const MenuEntry &entry : parseMenu(infoOf(id, kind, scope).menu)) {
    // A menu may hold lines that choose nothing, such as dividers; only entries that carry a value
    // become names.
    if (!entry.value || entry.divider) continue;
    values.push_back({static_cast<int16_t>(*entry.value), entry.label});
  }
  return values;
}

// valueNamesOf returns a reference, so its answer for attributes without names must be an object
// that outlives the call.
const std::vector<NamedValue> kNoNames;

// The library's names, with the host's in place of those that kinds 15..26
// borrow from the bump kinds.
std::vector<NamedValue> hostNamedKinds() {
  // Works on a copy, because libraryColorKinds must keep the library's own names for valueByName
  // to fall back on. Only the text is replaced; values and order stay.
  std::vector<NamedValue> kinds = libraryColorKinds();
  for (NamedValue &kind : kinds)
    if (const ColorKindNaming *host = hostColorKind(kind.value)) kind.name = host->name;
  return kinds;
}

} // namespace

const std::vector<NamedValue> &libraryColorKinds() {
  static const std::vector<NamedValue> kinds = namedValues(QX_ATTR_COLOR_KIND, 0);
  return kinds;
}

const std::vector<NamedValue> &colorKinds() {
  static const std::vector<NamedValue> kinds = hostNamedKinds();
  return kinds;
}

const std::vector<NamedValue> &bumpKinds() {
  static const std::vector<NamedValue> kinds = namedValues(QX_ATTR_BUMP_KIND, QX_SCOPE_BUMP);
  return kinds;
}

const std::vector<NamedValue> &geometries() {
  static const std::vector<NamedValue> names = namedValues(QX_ATTR_GEOMETRY, QX_SCOPE_GLOBAL);
  return names;
}

const std::vector<NamedValue> &valueNamesOf(int16_t attrId) {
  // These five tables are all filled on the first call, whichever attribute is asked for; the
  // kinds and geometries wait until their own functions are called.
  static const std::vector<NamedValue> transferModes = namedValues(QX_ATTR_TRANSFER_MODE, 0);
  static const std::vector<NamedValue> lightStates =
      namedValues(QX_ATTR_LIGHT_STATE, QX_SCOPE_LIGHTS);
  // The menus of the descriptions: the gradient wash's, the marble's, the
  // bump map's (the image map's pictures are laid out alike).
  static const std::vector<NamedValue> washTypes =
      fromMenu(QX_ATTR_WASH_TYPE, QX_COLOR_KIND_GRADIENT_WASH, 0);
  static const std::vector<NamedValue> marbleTypes =
      fromMenu(QX_ATTR_VARIATION, QX_COLOR_KIND_MARBLE, 0);
  static const std::vector<NamedValue> mappings =
      fromMenu(QX_ATTR_PICTURE_MAPPING, QX_BUMP_KIND_BUMP_MAP, QX_SCOPE_BUMP);
  switch (attrId) {
  case QX_ATTR_COLOR_KIND:
    return colorKinds();
  case QX_ATTR_BUMP_KIND:
    return bumpKinds();
  case QX_ATTR_GEOMETRY:
    return geometries();
  case QX_ATTR_TRANSFER_MODE:
    return transferModes;
  case QX_ATTR_LIGHT_STATE:
    return lightStates;
  case QX_ATTR_WASH_TYPE:
    return washTypes;
  case QX_ATTR_VARIATION:
    return marbleTypes;
  case QX_ATTR_PICTURE_MAPPING:
    return mappings;
  default:
    return kNoNames;
  }
}

std::string valueKindOf(int16_t attrId) {
  switch (attrId) {
  case QX_ATTR_COLOR_KIND:
    return "colour kind";
  case QX_ATTR_BUMP_KIND:
    return "bump kind";
  case QX_ATTR_GEOMETRY:
    return "geometry";
  case QX_ATTR_TRANSFER_MODE:
    return "transfer mode";
  case QX_ATTR_LIGHT_STATE:
    return "light state";
  case QX_ATTR_WASH_TYPE:
    return "wash type";
  case QX_ATTR_VARIATION:
    return "marble type";
  case QX_ATTR_PICTURE_MAPPING:
    return "picture mapping";
  default:
    return "value";
  }
}

// Each pass searches the whole table before the next begins, so an exact name late in the table
// wins over a label early in it. The third pass reaches the library's colour kind names that the
// host's names have replaced.
std::optional<int16_t> valueByName(int16_t attrId, const std::string &name) {
  for (const NamedValue &v : valueNamesOf(attrId))
    if (sameName(v.name, name)) return v.value;
  for (const NamedValue &v : valueNamesOf(attrId))
    if (sameName(labelOf(v.name), name)) return v.value;
  if (attrId == QX_ATTR_COLOR_KIND)
    for (const NamedValue &v : libraryColorKinds())
      if (sameName(v.name, name)) return v.value;
  return std::nullopt;
}

std::optional<std::string> nameOf(int16_t attrId, int16_t value) {
  for (const NamedValue &v : valueNamesOf(attrId))
    if (v.value == value) return v.name;
  return std::nullopt;
}

std::optional<std::string> uniqueNameOf(int16_t attrId, int16_t value) {
  auto name = nameOf(attrId, value);
  // Looks the name up again and keeps it only if it leads back to the same value. If values 3 and
  // 5 shared a name, valueByName would answer 3, so 3 would keep the name and 5 would get nullopt.
  if (!name || valueByName(attrId, *name) != value) return std::nullopt;
  return name;
}

} // namespace qxtex
