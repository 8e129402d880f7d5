// The parameter descriptions that the library carries (QXE_LoadString): for
// each parameter a title, a help text and a menu of named values, in groups
// for the lighting, each bump kind and each colour kind, and the attribute
// each sets, as QXE_GetAttrInfo gives them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qxtex {

struct MenuEntry {
  std::string label;
  std::optional<double> value; // none for an entry without a value
  std::string valueText;       // the value as the menu writes it
  bool divider;                // "(-:999.0" between groups of entries
};
// "label:value;label:value;..."; the value is the text after the last ":".
std::vector<MenuEntry> parseMenu(const char *menu);

enum class ParamSubject { Lighting, Bump, Color };

// The kind of the lighting's group, which describes no kind.
constexpr int16_t kNoKind = -1;

struct ParamGroup {
  ParamSubject subject;
  int16_t kind;    // the bump or colour kind the group describes
  int32_t firstId; // title id of the first parameter
  int16_t count;   // parameters in the group
};
const std::vector<ParamGroup> &paramGroups();
// The group of a bump or colour kind, or null.
const ParamGroup *paramGroupOf(ParamSubject subject, int16_t kind);
// "Lighting", or the kind's name as the library gives it.
std::string groupName(const ParamGroup &group);

struct Param {
  int32_t id; // title id
  std::string title, help, menuText;
  std::vector<MenuEntry> menu;
  std::string attribute; // the attribute its title names, or empty
};
std::vector<Param> paramsOf(const ParamGroup &group);

} // namespace qxtex
