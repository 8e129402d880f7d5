#include "places.h"

#include "text.h"

#include "qx32100.h"

namespace qxtex {
namespace {

// Each kind of place: its name and, for the kinds with many places, the name
// of their list and the number its first place has in the list.
struct PlaceKind {
  Where where;
  const char *name;
  const char *list; // null: one place of this kind
  int16_t firstIndex;
};

constexpr PlaceKind kPlaceKinds[] = {
    {Where::Layer, "layer", "layers", 0},  {Where::Bump, "bump", nullptr, 0},
    {Where::Global, "global", nullptr, 0}, {Where::Lighting, "lighting", nullptr, 0},
    {Where::Light, "light", "lights", 1},
};

const PlaceKind &kindOf(Where where) {
  return kPlaceKinds[static_cast<size_t>(where)];
}

// The index of "[N]" at the start of text, N of up to five digits.
std::optional<int> bracketed(std::string_view text) {
  if (text.size() < 3 || text.size() > 7 || text.front() != '[' || text.back() != ']')
    return std::nullopt;
  int value = 0;
  for (char c : text.substr(1, text.size() - 2)) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

} // namespace

int16_t scopeOf(const Place &place) {
  switch (place.where) {
  case Where::Layer:
    return place.index;
  case Where::Bump:
    return QX_SCOPE_BUMP;
  case Where::Global:
    return QX_SCOPE_GLOBAL;
  default:
    return QX_SCOPE_LIGHTS;
  }
}

int16_t subOf(const Place &place, int16_t pin) {
  if (place.where == Where::Light) return place.index;
  return place.where == Where::Layer ? pin : 0;
}

std::string describe(const Place &place) {
  switch (place.where) {
  case Where::Layer:
    return "layer " + std::to_string(place.index);
  case Where::Bump:
    return "the bump layer";
  case Where::Global:
    return "the texture";
  case Where::Lighting:
    return "the lighting";
  default:
    return "light " + std::to_string(place.index);
  }
}

const char *whereName(Where where) {
  return kindOf(where).name;
}

std::optional<Where> whereOfName(std::string_view name) {
  for (const PlaceKind &kind : kPlaceKinds)
    if (sameName(kind.name, name)) return kind.where;
  return std::nullopt;
}

std::string whereNames() {
  std::string out;
  const size_t count = std::size(kPlaceKinds);
  for (size_t i = 0; i < count; ++i) {
    if (i) out += i + 1 == count ? " and " : ", ";
    out += kPlaceKinds[i].name;
  }
  return out;
}

std::string placePath(const Place &place) {
  const PlaceKind &kind = kindOf(place.where);
  if (!kind.list) return kind.name;
  return std::string(kind.list) + "[" + std::to_string(place.index - kind.firstIndex) + "]";
}

std::optional<Place> parsePlacePath(std::string_view path) {
  for (const PlaceKind &kind : kPlaceKinds) {
    if (!kind.list) {
      if (path == kind.name) return Place{kind.where, 0};
      continue;
    }
    const std::string_view list = kind.list;
    if (!path.starts_with(list)) continue;
    std::optional<int> index = bracketed(path.substr(list.size()));
    if (!index) return std::nullopt;
    const int value = *index + kind.firstIndex;
    if (value > 32767) return std::nullopt;
    return Place{kind.where, static_cast<int16_t>(value)};
  }
  return std::nullopt;
}

std::optional<SettingKey> splitSettingKey(std::string_view key, const Place &fallback) {
  const size_t dot = key.find('.');
  if (dot != std::string_view::npos) {
    const std::string_view head = key.substr(0, dot);
    if (std::optional<Place> place = parsePlacePath(head))
      return SettingKey{*place, std::string(key.substr(dot + 1))};
    // Something that meant to be a place but is none is no attribute name.
    if (head.ends_with("]") || whereOfName(head)) return std::nullopt;
  }
  return SettingKey{fallback, std::string(key)};
}

} // namespace qxtex
