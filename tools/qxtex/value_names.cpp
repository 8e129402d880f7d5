/*
 * Pairs the 16-bit numbers of a setting with names and looks them up both ways. Some tables are
 * written out here; the kinds are found by trying numbers on a scratch texture, and the menu
 * tables by parsing the library's strings. valueNamesOf chooses the table by attribute id, and the
 * lookups by name or number search what it returns. The tables live until the process ends, so the
 * returned references stay valid.
 */
#include "value_names.h"

#include "handles.h"
#include "param_groups.h"
#include "text.h"

#include <map>

namespace qxtex {
namespace {

// Kinds beyond these are not asked about: the lists are far shorter.
constexpr int16_t kKindLimit = 256;

// Counts up from 0 on one texture. The first number that is refused or has no name ends the list,
// so a kind behind a gap would not be found.
std::vector<NamedValue> askKinds(bool bump) {
  TexturePtr texture = newTexture();
  std::vector<NamedValue> kinds;
  for (int16_t kind = 0; kind < kKindLimit; ++kind) {
    int16_t scope = bump ? -1 : 0;
    if (QX_SetAttr(texture.get(), scope, 0, bump ? kAttrBumpKind : kAttrColorKind, &kind) != -1)
      break;
    const char *name =
        bump ? QX_GetBumpLayerName(texture.get()) : QX_GetColorLayerName(texture.get(), 0);
    if (!name || !*name) break;
    kinds.push_back({kind, name});
  }
  return kinds;
}

std::vector<NamedValue> fromMenu(int32_t menuId) {
  std::vector<NamedValue> values;
  for (const MenuEntry &entry : parseMenu(QXE_LoadString(menuId))) {
    if (!entry.value || entry.divider) continue;
    values.push_back({static_cast<int16_t>(*entry.value), entry.label});
  }
  return values;
}

const std::vector<NamedValue> kNoNames;

} // namespace

const std::vector<NamedValue> &colorKinds() {
  static const std::vector<NamedValue> kinds = askKinds(false);
  return kinds;
}

const std::vector<NamedValue> &bumpKinds() {
  static const std::vector<NamedValue> kinds = askKinds(true);
  return kinds;
}

const std::vector<NamedValue> &geometries() {
  static const std::vector<NamedValue> names = {
      {0, "Flat"}, {1, "Bevel"}, {2, "Rounded"}, {3, "Side Walls"}, {4, "Frame"}};
  return names;
}

// The first call, whatever the id, parses all three menus, since the local statics are set up
// before the switch; the kind lists wait until their own case is reached.
const std::vector<NamedValue> &valueNamesOf(int16_t attrId) {
  // Compositing rules of the transfer modes 0..10.
  static const std::vector<NamedValue> transferModes = {
      {0, "Replace"},    {1, "Blend 75"},  {2, "Blend 50"}, {3, "Blend 25"},
      {4, "Add"},        {5, "Subtract"},  {6, "Add Grey"}, {7, "Subtract Grey"},
      {8, "Add Offset"}, {9, "Hue Shift"}, {10, "Multiply"}};
  static const std::vector<NamedValue> lightStates = {{0, "off"}, {1, "on"}};
  static const std::vector<NamedValue> washTypes = fromMenu(kMenuWashType);
  static const std::vector<NamedValue> marbleTypes = fromMenu(kMenuMarbleType);
  static const std::vector<NamedValue> mappings = fromMenu(kMenuImageMapping);
  switch (attrId) {
  case kAttrColorKind:
    return colorKinds();
  case kAttrBumpKind:
    return bumpKinds();
  case kAttrGeometry:
    return geometries();
  case kAttrTransferMode:
    return transferModes;
  case kAttrLightState:
    return lightStates;
  case kAttrWashType:
    return washTypes;
  case kAttrVariation:
    return marbleTypes;
  case kAttrPictureMapping:
    return mappings;
  default:
    return kNoNames;
  }
}

// Keep the cases in step with valueNamesOf: an attribute that has names but no case here is called
// just "value".
std::string valueKindOf(int16_t attrId) {
  switch (attrId) {
  case kAttrColorKind:
    return "colour kind";
  case kAttrBumpKind:
    return "bump kind";
  case kAttrGeometry:
    return "geometry";
  case kAttrTransferMode:
    return "transfer mode";
  case kAttrLightState:
    return "light state";
  case kAttrWashType:
    return "wash type";
  case kAttrVariation:
    return "marble type";
  case kAttrPictureMapping:
    return "picture mapping";
  default:
    return "value";
  }
}

std::optional<int16_t> valueByName(int16_t attrId, const std::string &name) {
  for (const NamedValue &v : valueNamesOf(attrId))
    if (sameName(v.name, name)) return v.value;
  return std::nullopt;
}

std::optional<std::string> nameOf(int16_t attrId, int16_t value) {
  for (const NamedValue &v : valueNamesOf(attrId))
    if (v.value == value) return v.name;
  return std::nullopt;
}

// Gives a name only if looking it up leads back to the same number. If 3 and 7 shared a label,
// valueByName would return 3, so 3 keeps the name and 7 gets none.
std::optional<std::string> uniqueNameOf(int16_t attrId, int16_t value) {
  auto name = nameOf(attrId, value);
  if (!name || valueByName(attrId, *name) != value) return std::nullopt;
  return name;
}

} // namespace qxtex
