/*
 * Walks a texture through the library's getters and collects a Doubt for each value outside its
 * valid range, without changing the texture or stopping at the first finding. doubtfulValues
 * drives the walk: layer count, view mode and current layer, then each layer's kind, colours and
 * pins, then the bump kind and the lights. The helpers append to the one list it passes down, so
 * the order of the calls is the order of the warnings. A value that the library refuses to give is
 * passed over in silence.
 */
#include "value_checks.h"

#include "attr_catalog.h"
#include "text.h"
#include "value_names.h"
#include "values.h"

#include <cstring>

namespace qxtex {
namespace {

std::string rangeText(long first, long last) {
  return first == last ? std::to_string(first)
                       : std::to_string(first) + ".." + std::to_string(last);
}

// "colour kind 99 is not one of the library's kinds (0..26)", or nothing when
// the library names the kind.
void checkKind(int16_t attrId, int16_t kind, const std::string &place, std::vector<Doubt> &out) {
  // The range in the message is made from the first and last entries, so it relies on the list
  // being in kind order. Membership is tested entry by entry, so a kind missing inside that range
  // is reported too.
  const std::vector<NamedValue> &kinds = valueNamesOf(attrId);
  for (const NamedValue &k : kinds)
    if (k.value == kind) return;
  std::string range = kinds.empty() ? "none" : rangeText(kinds.front().value, kinds.back().value);
  out.push_back({place, valueKindOf(attrId) + " " + std::to_string(kind) +
                            " is not one of the library's kinds (" + range + ")"});
}

bool inUnitRange(double v) {
  return v >= 0.0 && v <= 1.0; // false for a NaN
}

void checkColor(const QX_Rgba &c, const std::string &place, std::vector<Doubt> &out) {
  const double channels[4] = {c.r, c.g, c.b, c.a};
  static const char *const names[4] = {"red", "green", "blue", "alpha"};
  std::vector<std::string> outside;
  for (int i = 0; i < 4; ++i)
    if (!inUnitRange(channels[i]))
      outside.push_back(std::string(names[i]) + " " + formatNumber(channels[i]));
  if (outside.empty()) return;
  std::string list;
  // Joins the parts as a sentence would: three entries come out as "red 2, green -1 and blue 3",
  // two as "red 2 and green -1".
  for (size_t i = 0; i < outside.size(); ++i)
    list += (i == 0 ? "" : i + 1 == outside.size() ? " and " : ", ") + outside[i];
  out.push_back({place, (outside.size() == 1 ? "colour component " : "colour components ") + list +
                            (outside.size() == 1 ? " is" : " are") + " outside 0..1"});
}

// The colour attributes of a place (the layer's colours, a light's colour).
void checkColorAttrs(QX_Texture *texture, const Place &place, const std::string &path,
                     std::vector<Doubt> &out) {
  for (const Attr &attr : attrsAt(place.where)) {
    // Colours that belong to pins need a pin index, which this loop does not have; checkPins
    // covers the pins.
    if (attr.form != Form::Rgba || attr.perPin || !attr.hasValue) continue;
    auto value = readAttr(texture, place, attr);
    if (value) checkColor(std::get<QX_Rgba>(*value), path + "." + attr.name, out);
  }
}

void checkPins(QX_Texture *texture, int16_t layer, const std::string &path,
               std::vector<Doubt> &out) {
  // The counter is wider than the index passed to the library, so it can step past INT16_MAX and
  // end the loop; an int16_t could never exceed that bound.
  for (int32_t i = 0; i <= INT16_MAX; ++i) {
    double at;
    QX_Rgba left, right;
    if (QX_EnumPins(texture, layer, static_cast<int16_t>(i), &at, &left, &right) == 0) break;
    std::string pin = path + ".pins[" + std::to_string(i) + "]";
    // A pin with the same colour on both sides gets one warning under .color instead of the same
    // one twice. The comparison is bit for bit, so two equal NaN colours also count as one.
    if (sameValue(left, right)) {
      checkColor(left, pin + ".color", out);
    } else {
      checkColor(left, pin + ".left", out);
      checkColor(right, pin + ".right", out);
    }
  }
}

// The library answers with the address of a 16-bit field, handed over as an integer. The value is
// copied out at once, so no pointer into the texture is kept; on false, *value is left as it was.
bool infoField(QX_Texture *texture, int16_t kind, int16_t *value) {
  intptr_t address = 0;
  if (!QX_GetTextureInfo(texture, kind, 0, &address)) return false;
  std::memcpy(value, reinterpret_cast<const void *>(address), sizeof *value);
  return true;
}

} // namespace

std::vector<Doubt> doubtfulValues(QX_Texture *texture) {
  std::vector<Doubt> out;
  const int16_t count = QX_CountColorLayers(texture);
  if (count < 1)
    out.push_back({"layers", "the texture has no colour layers (one made through the library "
                             "has at least one)"});
  int16_t mode = 0, current = 0;
  if (infoField(texture, QX_INFO_VIEW_MODE, &mode) &&
      (mode < QX_VIEW_ALL || mode > QX_VIEW_CURRENT))
    out.push_back({"view.mode", "view mode " + std::to_string(mode) + " is not one of " +
                                    rangeText(QX_VIEW_ALL, QX_VIEW_CURRENT)});
  // A negative current layer passes, since it stands for none. With 3 layers, 2 is the last
  // accepted value and 3 is reported against the range 0..2; with no layers, even 0 is reported.
  if (infoField(texture, QX_INFO_CURRENT_LAYER, &current) && current >= count) {
    std::string range = count > 0 ? rangeText(0, count - 1) + ", or negative for none"
                                  : "the texture has none; negative for none";
    out.push_back({"view.layer",
                   "layer " + std::to_string(current) + " is beyond the layers (" + range + ")"});
  }
  for (int16_t i = 0; i < count; ++i) {
    const std::string path = placePath({Where::Layer, i});
    int16_t kind = 0;
    if (QX_GetAttr(texture, i, 0, QX_ATTR_COLOR_KIND, &kind) == -1)
      checkKind(QX_ATTR_COLOR_KIND, kind, path + ".kind", out);
    checkColorAttrs(texture, {Where::Layer, i}, path, out);
    checkPins(texture, i, path, out);
  }
  int16_t bumpKind = 0;
  if (QX_GetAttr(texture, QX_SCOPE_BUMP, 0, QX_ATTR_BUMP_KIND, &bumpKind) == -1)
    checkKind(QX_ATTR_BUMP_KIND, bumpKind, "bump.kind", out);
  // Lights count from 1, unlike layers and pins.
  for (int16_t k = 1; k <= kLightCount; ++k)
    checkColorAttrs(texture, {Where::Light, k}, placePath({Where::Light, k}), out);
  return out;
}

} // namespace qxtex
