#include "serve_catalog.h"

#include "map_table.h"
#include "text.h"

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

std::string loaded(int32_t id) {
  if (id <= 0) return "";
  const char *text = QXE_LoadString(id);
  return text ? latin1ToUtf8(text) : "";
}

Json namedValues(const QXE_AttrInfo &info) {
  Json values = Json::array();
  for (int16_t i = 0; i < info.valueCount; ++i)
    values.push_back({{"value", info.values[i].value},
                      {"name", info.values[i].name ? info.values[i].name : ""},
                      {"label", info.values[i].label ? info.values[i].label : ""}});
  return values;
}

// "label:value;label:value" as [{label, value}], skipping what does not parse.
Json menuEntries(const char *menu) {
  Json entries = Json::array();
  if (!menu) return entries;
  for (const std::string &item : split(latin1ToUtf8(menu), ';')) {
    const size_t colon = item.rfind(':');
    if (colon == std::string::npos) continue;
    std::optional<double> value = parseDouble(item.substr(colon + 1));
    if (!value) continue;
    entries.push_back({{"label", trim(item.substr(0, colon))}, {"value", *value}});
  }
  return entries;
}

} // namespace

Json describeSettings(Where where, int16_t kind) {
  Json settings = Json::array();
  const int16_t scope = where == Where::Layer ? 0 : scopeOf(Place{where, 1});
  for (const Attr &attr : attrsAt(where)) {
    if (attr.perPin || !attr.settable || !attr.hasValue || attr.id == QX_ATTR_COLOR_KIND ||
        attr.id == QX_ATTR_NAME || attr.id == QX_ATTR_BUMP_KIND)
      continue;
    const std::string stem = axisStem(attr.name);
    if (attr.restates && stem.empty()) continue;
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
    entry["help"] = loaded(info.title ? info.title + 1 : 0);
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
  if (QXE_GetAttrInfo(QX_ATTR_COLOR_KIND, 0, 0, &info)) kinds["layer"] = namedValues(info);
  if (QXE_GetAttrInfo(QX_ATTR_BUMP_KIND, 0, QX_SCOPE_BUMP, &info))
    kinds["bump"] = namedValues(info);
  return kinds;
}

Json describeMaps() {
  Json maps = Json::array();
  for (int m = QXE_MAP_ALBEDO; m < QXE_MAP_COUNT; ++m) {
    const MapKind &kind = mapKind(m);
    maps.push_back({{"name", kind.name},
                    {"channels", kind.channels},
                    {"colour", kind.colour},
                    {"holds", kind.holds}});
  }
  return {{"maps", maps}};
}

} // namespace qxtex
