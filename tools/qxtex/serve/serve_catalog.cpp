#include "serve_catalog.h"

#include "labels.h"
#include "map_table.h"
#include "param_groups.h"
#include "text.h"
#include "value_names.h"

#include <string>

namespace qxtex {
namespace {

const char *formName(Form form) {
  switch (form) {
  case Form::Text:
    return "text";
  case Form::Int16:
  case Form::DoubleInt16:
    return "int";
  case Form::Double:
    return "double";
  case Form::Point3:
    return "point3";
  case Form::Rgba:
    return "color";
  }
  return "double";
}

// A parameter description's text as the library gives it (UTF-8).
std::string loaded(int32_t id) {
  if (id <= 0) return "";
  const char *text = QXE_LoadString(id);
  return text ? text : "";
}

// The named values: the library's name, which a recipe may hold, and the
// label to show.
Json namedValues(const QXE_AttrInfo &info) {
  Json values = Json::array();
  for (int16_t i = 0; i < info.valueCount; ++i)
    values.push_back({{"value", info.values[i].value},
                      {"name", info.values[i].name ? info.values[i].name : ""},
                      {"label", labelOf(info.values[i].label ? info.values[i].label : "")}});
  return values;
}

// The choices of a description's menu as [{label, value}] with the labels to
// show, leaving out the dividers between groups of entries and what has no
// value.
Json menuEntries(const char *menu) {
  Json entries = Json::array();
  for (const MenuEntry &entry : parseMenu(menu)) {
    if (!entry.value || entry.divider) continue;
    entries.push_back({{"label", labelOf(trim(entry.label))}, {"value", *entry.value}});
  }
  return entries;
}

// The kinds of attrId by number: the name a recipe writes, the library's own
// name, the label to show and, where the host has one, a description.
Json kindList(int16_t attrId, const QXE_AttrInfo &info) {
  Json kinds = Json::array();
  for (int16_t i = 0; i < info.valueCount; ++i) {
    const QXE_NamedValue &library = info.values[i];
    const ColorKindNaming *host =
        attrId == QX_ATTR_COLOR_KIND ? hostColorKind(library.value) : nullptr;
    const std::string libraryName = library.name ? library.name : "";
    Json kind{{"value", library.value},
              {"name", nameOf(attrId, library.value).value_or(libraryName)},
              {"libraryName", libraryName},
              {"label", host ? host->name : labelOf(library.label ? library.label : "")}};
    if (host) kind["description"] = host->description;
    kinds.push_back(std::move(kind));
  }
  return kinds;
}

} // namespace

Json describeSettings(Where where, int16_t kind) {
  Json settings = Json::array();
  const int16_t scope = where == Where::Layer ? 0 : scopeOf(Place{where, 1});
  for (const Attr &attr : attrsAt(where)) {
    if (attr.perPin || !attr.settable || !attr.hasValue || attr.id == QX_ATTR_COLOR_KIND ||
        attr.id == QX_ATTR_NAME || attr.id == QX_ATTR_BUMP_KIND)
      continue;
    // What only restates another setting is left out: a channel of a colour,
    // and a coordinate of a point that the place sets whole (a light's
    // Location is listed once, as its point).
    if (attr.restates) continue;
    const std::string stem = axisStem(attr.name);
    // The first of an axis group stands for the three.
    if (!stem.empty() && (attr.name.find("(X)") == std::string::npos)) continue;
    QXE_AttrInfo info{};
    if (!QXE_GetAttrInfo(attr.id, kind, scope, &info)) continue;
    Json entry{{"key", stem.empty() ? attr.name : stem},
               {"id", attr.id},
               {"form", stem.empty() ? formName(attr.form) : "point3"},
               {"read", info.read != 0}};
    if (attr.form == Form::Text) entry["maxText"] = attr.maxText;
    const std::string title = loaded(info.title);
    entry["title"] = title.empty() ? (stem.empty() ? attr.name : stem) : title;
    // The label: the kind's title for the setting, else the attribute's own
    // name, as people read them.
    entry["label"] = labelOf(title.empty() ? (stem.empty() ? attr.label : stem) : title);
    entry["help"] = labelOf(loaded(info.title ? info.title + 1 : 0));
    entry["menu"] = menuEntries(info.menu);
    entry["values"] = namedValues(info);
    if (info.hasRange) entry["range"] = {info.minimum, info.maximum};
    settings.push_back(std::move(entry));
  }
  return settings;
}

Json describeKinds() {
  Json kinds = Json::object();
  QXE_AttrInfo info{};
  if (QXE_GetAttrInfo(QX_ATTR_COLOR_KIND, 0, 0, &info))
    kinds["layer"] = kindList(QX_ATTR_COLOR_KIND, info);
  if (QXE_GetAttrInfo(QX_ATTR_BUMP_KIND, 0, QX_SCOPE_BUMP, &info))
    kinds["bump"] = kindList(QX_ATTR_BUMP_KIND, info);
  return kinds;
}

Json describeMaps() {
  Json maps = Json::array();
  for (int m = QXE_MAP_ALBEDO; m < kMapCount; ++m) {
    const MapKind &kind = mapKind(m);
    maps.push_back({{"name", kind.name},
                    {"channels", kind.channels},
                    {"colour", kind.colour},
                    {"holds", kind.holds}});
  }
  return {{"maps", maps}};
}

} // namespace qxtex
