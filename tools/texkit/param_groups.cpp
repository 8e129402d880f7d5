#include "param_groups.h"

#include "qx32100.h"
#include "text.h"
#include "value_names.h"

#include <algorithm>

namespace qxtex {
namespace {

// Where the attributes of a subject live: the lighting's at the lights and the
// texture (its Bevel Width), a bump kind's at the bump layer, a colour kind's
// at a layer.
std::vector<int16_t> scopesOf(ParamSubject subject) {
  switch (subject) {
  case ParamSubject::Lighting:
    return {QX_SCOPE_LIGHTS, QX_SCOPE_GLOBAL};
  case ParamSubject::Bump:
    return {QX_SCOPE_BUMP};
  default:
    return {0};
  }
}

// The group of descriptions the library gives for a kind, if any.
std::optional<ParamGroup> groupOf(ParamSubject subject, int16_t kind) {
  QXE_AttrInfo info;
  if (QXE_GetAttrInfo(QX_ATTR_NAME, kind, scopesOf(subject).front(), &info) != 1 || !info.group)
    return std::nullopt;
  return ParamGroup{subject, subject == ParamSubject::Lighting ? kNoKind : kind, info.group,
                    info.groupSize};
}

// Every group, in the order of the string table.
std::vector<ParamGroup> discoverGroups() {
  std::vector<ParamGroup> groups;
  if (auto g = groupOf(ParamSubject::Lighting, 0)) groups.push_back(*g);
  for (const NamedValue &k : bumpKinds())
    if (auto g = groupOf(ParamSubject::Bump, k.value)) groups.push_back(*g);
  for (const NamedValue &k : colorKinds())
    if (auto g = groupOf(ParamSubject::Color, k.value)) groups.push_back(*g);
  std::sort(groups.begin(), groups.end(),
            [](const ParamGroup &a, const ParamGroup &b) { return a.firstId < b.firstId; });
  return groups;
}

// The attribute that a description sets, as the library says; empty for
// none ("Surface Shading").
std::string attributeOf(const ParamGroup &group, int32_t title) {
  for (int16_t scope : scopesOf(group.subject)) {
    for (int16_t id = 0; id < QX_ATTR_COUNT; ++id) {
      QXE_AttrInfo info;
      if (QXE_GetAttrInfo(id, group.kind, scope, &info) == 1 && info.title == title)
        return info.name;
    }
  }
  return "";
}

std::string text(int32_t id) {
  const char *s = QXE_LoadString(id);
  return s ? s : "";
}

} // namespace

std::vector<MenuEntry> parseMenu(const char *menu) {
  std::vector<MenuEntry> entries;
  if (!menu || !*menu) return entries;
  for (const std::string &item : split(menu, ';')) {
    MenuEntry entry{item, std::nullopt, "", false};
    size_t colon = item.rfind(':');
    if (colon != std::string::npos) {
      if (auto value = parseDouble(item.substr(colon + 1))) {
        entry.label = item.substr(0, colon);
        entry.value = value;
        entry.valueText = item.substr(colon + 1);
      }
    }
    entry.divider = entry.label == "(-" && entry.value == 999.0;
    entries.push_back(entry);
  }
  return entries;
}

const std::vector<ParamGroup> &paramGroups() {
  static const std::vector<ParamGroup> groups = discoverGroups();
  return groups;
}

const ParamGroup *paramGroupOf(ParamSubject subject, int16_t kind) {
  for (const ParamGroup &g : paramGroups())
    if (g.subject == subject && g.kind == kind) return &g;
  return nullptr;
}

std::string groupName(const ParamGroup &group) {
  if (group.subject == ParamSubject::Lighting) return "Lighting";
  auto name = nameOf(group.subject == ParamSubject::Bump ? QX_ATTR_BUMP_KIND : QX_ATTR_COLOR_KIND,
                     group.kind);
  return name ? *name : std::to_string(group.kind);
}

std::vector<Param> paramsOf(const ParamGroup &group) {
  std::vector<Param> params;
  for (int16_t i = 0; i < group.count; ++i) {
    int32_t id = group.firstId + 3 * i;
    Param p{id, text(id), text(id + 1), text(id + 2), {}, {}};
    p.menu = parseMenu(p.menuText.c_str());
    p.attribute = attributeOf(group, id);
    params.push_back(std::move(p));
  }
  return params;
}

} // namespace qxtex
