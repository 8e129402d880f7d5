// What NAME in NAME=VALUE names at a place: an attribute, or the three of an
// axis group, with the same checks and messages wherever a host takes such
// text (qxtex set and vary, the variation planner).
#pragma once

#include "attr_catalog.h"

#include <string>
#include <vector>

namespace qxtex {

// The option of qxtex that chooses a place of that kind ("--layer N",
// "--bump", ...), for messages that say where an attribute lives.
const char *optionOf(Where where);

struct Assignment {
  std::string name, value;
  const Attr *attr = nullptr;     // the attribute named, or
  std::vector<const Attr *> axes; // the three of an axis group ("Translate")
};

// NAME=VALUE split where NAME names an attribute or an axis group of place
// ("name" and "kind" stand for the place's name and kind). Names may hold
// "=" themselves ("State (0=off 1=on)"): the name is the first part before
// an "=" that names one. Throws a ToolError naming origin.
Assignment splitAssignment(const std::string &text, const Place &place, const std::string &origin);

} // namespace qxtex
