/*
 * A compile-time table sorts the parameters into groups, one for lighting and the others by bump
 * or colour kind, and gives each group the id of its first string. paramGroupOf picks a group;
 * paramsOf then reads three consecutive strings for each of its parameters from the library and
 * derives the menu entries and the attribute name from them.
 */
#include "param_groups.h"

#include "qx32100.h"
#include "text.h"
#include "value_names.h"

#include <iterator>

namespace qxtex {
namespace {

constexpr int16_t kNoKind = -1;

// Bump kinds 1 "Waves" .. 6 "Bump Map" and the colour kinds; the descriptions
// of the dents come before those of the bumps.
constexpr ParamGroup kGroups[] = {
    {ParamSubject::Lighting, kNoKind, 28937, 5}, {ParamSubject::Bump, 1, 28952, 5}, // waves
    {ParamSubject::Bump, 2, 28967, 5},                                              // ripples
    {ParamSubject::Bump, 3, 28982, 3},                                              // wrinkles
    {ParamSubject::Bump, 5, 28991, 3},                                              // dents
    {ParamSubject::Bump, 4, 29000, 3},                                              // bumps
    {ParamSubject::Bump, 6, 29009, 4},  // bumps from an image
    {ParamSubject::Color, 9, 29021, 1}, // the gradient wash
    {ParamSubject::Color, 2, 29024, 4}, // clouds
    {ParamSubject::Color, 4, 29036, 4}, // wood
    {ParamSubject::Color, 3, 29048, 5}, // marble
    {ParamSubject::Color, 5, 29063, 5}, // checkers
    {ParamSubject::Color, 6, 29078, 2}, // spots
    {ParamSubject::Color, 7, 29084, 2}, // veins
    {ParamSubject::Color, 8, 29090, 2}, // specks
};
static_assert(std::size(kGroups) == 15);

// Summed at compile time, so that a group added or dropped without adjusting the total stops the
// build.
consteval int paramCount() {
  int n = 0;
  for (const ParamGroup &g : kGroups) n += g.count;
  return n;
}
static_assert(paramCount() == 53, "53 parameters, 28937..29095");

// The attribute that a parameter's title names; "Surface Shading" names none.
struct TitleAttribute {
  const char *title;
  const char *attribute;
};
constexpr TitleAttribute kTitleAttributes[] = {
    {"Ambient Lighting", "Ambient Light"},
    {"Surface Roughness", "Roughness"},
    {"Metallicity", "Metallicity"},
    {"Bevel Width", "Bevel Width"},
    {"Magnification", "Magnification"},
    {"Rotation", "Rotation (Z)"},
    {"Amplitude", "Amplitude"},
    {"Frequency", "Frequency"},
    {"Phase", "Phase"},
    {"Depth", "Amplitude"},
    {"Bump Height", "Amplitude"},
    {"Image Mapping", "Picture Mapping Mode"},
    {"Wash Type & Direction", "Wash Type"},
    {"Marble Type", "Variation"},
    {"Contrast", "Contrast"},
    {"Turbulence", "Turbulence"},
    {"Variation in", "Variance"},
};

// The first key that is the whole title, or its start followed by a space, wins: "Variation in
// Red" gives Variance, "Depthwise" gives an empty string.
std::string attributeOf(const std::string &title) {
  for (const TitleAttribute &t : kTitleAttributes) {
    std::string key = t.title;
    if (title == key || title.starts_with(key + " ")) return t.attribute;
  }
  return "";
}

std::string text(int32_t id) {
  // A null from the library becomes empty text, which parseMenu turns into no entries.
  const char *s = QXE_LoadString(id);
  return s ? s : "";
}

} // namespace

std::vector<MenuEntry> parseMenu(const char *menu) {
  std::vector<MenuEntry> entries;
  if (!menu || !*menu) return entries;
  for (const std::string &item : split(menu, ';')) {
    MenuEntry entry{item, std::nullopt, "", false};
    // The last colon counts, so a label may hold colons itself: "Ratio 1:2:5" gives the label
    // "Ratio 1:2" and the value 5. Without a number after it, the whole item stays the label and
    // value stays unset.
    size_t colon = item.rfind(':');
    if (colon != std::string::npos) {
      if (auto value = parseDouble(item.substr(colon + 1))) {
        entry.label = item.substr(0, colon);
        entry.value = value;
        entry.valueText = item.substr(colon + 1);
      }
    }
    // Both parts must match: "(-:999" is a divider, while "(-" alone has no value and so compares
    // unequal.
    entry.divider = entry.label == "(-" && entry.value == 999.0;
    entries.push_back(entry);
  }
  return entries;
}

const std::vector<ParamGroup> &paramGroups() {
  static const std::vector<ParamGroup> groups(std::begin(kGroups), std::end(kGroups));
  return groups;
}

// The pointer leads into the static vector, so callers do not free it. Lighting is found only with
// kind -1; a kind the table lacks, such as colour kind 1, gives null.
const ParamGroup *paramGroupOf(ParamSubject subject, int16_t kind) {
  for (const ParamGroup &g : paramGroups())
    if (g.subject == subject && g.kind == kind) return &g;
  return nullptr;
}

std::string groupName(const ParamGroup &group) {
  if (group.subject == ParamSubject::Lighting) return "Lighting";
  auto name =
      nameOf(group.subject == ParamSubject::Bump ? kAttrBumpKind : kAttrColorKind, group.kind);
  return name ? *name : std::to_string(group.kind);
}

std::vector<Param> paramsOf(const ParamGroup &group) {
  std::vector<Param> params;
  for (int16_t i = 0; i < group.count; ++i) {
    // Ids rise by 3 a parameter: in the waves group, from 28952, i = 2 reads 28958 to 28960, and
    // the fifth parameter ends at 28966, just before the ripples.
    int32_t id = group.firstId + 3 * i;
    Param p{id, text(id), text(id + 1), text(id + 2), {}, {}};
    p.menu = parseMenu(p.menuText.c_str());
    p.attribute = attributeOf(p.title);
    params.push_back(std::move(p));
  }
  return params;
}

} // namespace qxtex
