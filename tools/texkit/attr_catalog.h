// The attributes of each place in a texture, as the library describes them
// (QXE_GetAttrInfo): names, where each id applies, what its get and set move.
// The tool keeps no copy of the attribute table; attribute ids are the
// header's QX_ATTR_ constants.
#pragma once

#include "places.h"

#include "qx32100.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qxtex {

// How a value travels in the buffer of QX_GetAttr and QX_SetAttr.
enum class Form {
  Text,       // zero-terminated 8-bit text
  Int16,      // a 16-bit integer both ways
  Double,     // a double both ways
  Point3,     // three doubles
  Rgba,       // four doubles
  DoubleInt16 // get answers a double, set takes a 16-bit integer
};

struct Attr {
  int16_t id;
  std::string name;  // the library's name ("Picture File" for the picture id)
  std::string label; // what people read (labels.h): "Foreground Color", "Tiling"
  Form form;
  size_t maxText; // Text: the characters the field keeps
  bool perPin;    // needs a pin index (sub) of the layer's colour map
  bool settable;  // set is accepted (some ids are get only)
  bool hasValue;  // get writes a value (one id is accepted but holds nothing)
  bool restates;  // repeats what another attribute of the place carries (a channel of
                  // a colour, a coordinate of a location, a scale set on all axes)
};

// Every attribute valid at the place kind, in id order.
const std::vector<Attr> &attrsAt(Where where);

// The attribute named name at the place kind, compared without regard to case;
// its label names it too ("Foreground Color" for "Forground Color", "On" for
// "State (0=off 1=on)"), and a name without its parenthesised tail also matches
// when only one attribute has that stem ("State" for "State (0=off 1=on)").
// Null when none.
const Attr *findAttr(Where where, std::string_view name);
// The three attributes "<stem> (X)", "(Y)", "(Z)" at the place kind, or empty.
std::vector<const Attr *> findAxisGroup(Where where, std::string_view stem);
// All names valid at the place kind (for suggestions).
std::vector<std::string> attrNames(Where where);
// Where else an attribute of that name applies (for "does not apply here" errors).
std::vector<Where> placesWithName(std::string_view name);

// A stem such as "Rotation" when the name is "Rotation (X)" etc.; empty otherwise.
std::string axisStem(const std::string &name);

} // namespace qxtex
