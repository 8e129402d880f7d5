// Names for the 16-bit values of some attributes, as the library gives them
// (QXE_GetAttrInfo): the names of colour and bump kinds, geometries, transfer
// modes and light states, and the menu labels of the parameter descriptions
// for wash types, marble types and picture mappings; but for colour kinds 15
// to 26, which go by the host's names (labels.h).
#pragma once

#include "attr_catalog.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qxtex {

struct NamedValue {
  int16_t value;
  std::string name;
};

// The names of the colour kinds and of the bump kinds, in kind order: every
// kind that has a name. The bump kinds and colour kinds 0..14 as the library
// names them (QX_GetBumpLayerName, QX_GetColorLayerName answer the same);
// colour kinds 15..26, which the library names by the bump kinds' names, by
// the host's names (labels.h).
const std::vector<NamedValue> &colorKinds();
const std::vector<NamedValue> &bumpKinds();
// The library's names of the colour kinds, in kind order ("Dents" for 20).
const std::vector<NamedValue> &libraryColorKinds();
// Geometry types 0..4.
const std::vector<NamedValue> &geometries();

// The named values of an attribute (empty when its values have no names).
const std::vector<NamedValue> &valueNamesOf(int16_t attrId);
// What the values of the attribute are called in messages ("colour kind").
std::string valueKindOf(int16_t attrId);

// The value with that name (case ignored); the first one when several share it.
// A name's label (labels.h: "Wispy Splotches") names its value too, and the
// library's names of colour kinds 15..26 name theirs, as recipes wrote them
// before ("Dents" for 20, "Unused" for 22): after the names, so that a name
// stands for the value it names.
std::optional<int16_t> valueByName(int16_t attrId, const std::string &name);
// The name of value, when it has one that names it alone (valueByName gives it back).
std::optional<std::string> uniqueNameOf(int16_t attrId, int16_t value);
// The first name of value, whether or not other values share it.
std::optional<std::string> nameOf(int16_t attrId, int16_t value);

} // namespace qxtex
