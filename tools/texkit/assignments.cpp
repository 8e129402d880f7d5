/*
 * Finds the attribute or axis group that the left side of NAME=VALUE means at a place. Aliases are
 * tried first, then the catalogue's attributes, then axis groups; if nothing fits, the error
 * points to another place that has the name, or suggests a similar one.
 */
#include "assignments.h"

#include "errors.h"
#include "text.h"

namespace qxtex {
namespace {

const Attr *byAlias(Where where, const std::string &name) {
  // Catalogue ids start at 0, so -1 matches none and the result is null.
  int16_t id = -1;
  if (sameName(name, "name")) id = QX_ATTR_NAME;
  if (sameName(name, "kind") && where == Where::Layer) id = QX_ATTR_COLOR_KIND;
  if (sameName(name, "kind") && where == Where::Bump) id = QX_ATTR_BUMP_KIND;
  for (const Attr &attr : attrsAt(where))
    if (attr.id == id) return &attr;
  return nullptr;
}

} // namespace

const char *optionOf(Where where) {
  switch (where) {
  case Where::Layer:
    return "--layer N";
  case Where::Bump:
    return "--bump";
  case Where::Global:
    return "--global";
  case Where::Lighting:
    return "--lighting";
  default:
    return "--light K";
  }
}

Assignment splitAssignment(const std::string &text, const Place &place, const std::string &origin) {
  size_t first = text.find('=');
  if (first == std::string::npos) throw UsageError("'" + text + "' is not NAME=VALUE");
  // "State (0=off 1=on)=1" is tried as "State (0", then "State (0=off 1", then "State (0=off
  // 1=on)", which leaves the value "1".
  for (size_t at = first; at != std::string::npos; at = text.find('=', at + 1)) {
    Assignment a{trim(text.substr(0, at)), text.substr(at + 1), nullptr, {}};
    a.attr = byAlias(place.where, a.name);
    if (!a.attr) a.attr = findAttr(place.where, a.name);
    if (!a.attr) a.axes = findAxisGroup(place.where, a.name);
    if (a.attr || !a.axes.empty()) return a;
  }
  std::string name = trim(text.substr(0, first));
  auto elsewhere = placesWithName(name);
  if (!elsewhere.empty())
    fail(origin, "'" + name + "' is not an attribute of " + describe(place) + "; set it with " +
                     optionOf(elsewhere.front()));
  std::vector<std::string> names = attrNames(place.where);
  fail(origin, describe(place) + " has no attribute '" + name + "'" + didYouMean(name, names));
}

} // namespace qxtex
