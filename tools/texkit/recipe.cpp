/*
 * Turns a texture of the library into a JSON recipe, builds a texture from one, and lays a recipe
 * out as text. On the way out, textureToRecipe reads each place of the texture beside the same
 * place of a newly made one and keeps what differs. On the way in, recipeToTexture has an Applier
 * walk the recipe's keys and write them into a new texture, stopping through fail at the first
 * value it cannot use. The Applier remembers which attributes are set, so that two keys cannot set
 * the same one. The seed and the channels are only noted during the walk and take effect after it,
 * in that order.
 */
#include "recipe.h"

#include "attr_catalog.h"
#include "channel_sources.h"
#include "drawing.h"
#include "errors.h"
#include "seeds.h"
#include "text.h"
#include "value_names.h"
#include "values.h"

#include <cmath>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qxtex {
namespace {

// ---- values <-> JSON ----------------------------------------------------------

// Numbers that JSON has no form for are written as these texts.
Json numberJson(double d) {
  // The JSON library dumps a NaN or an infinity as null, which would lose the value.
  if (std::isfinite(d)) return d;
  return formatNumber(d);
}

// Takes a JSON number or exactly one of the texts below. Other texts, such as "0.5" or "NaN", give
// nothing, and the caller words the error because it knows what was expected.
std::optional<double> jsonNumber(const Json &j) {
  if (j.is_number()) return j.get<double>();
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if (s == "nan" || s == "inf" || s == "-inf") return parseDouble(s);
  }
  return std::nullopt;
}

// An empty text from hexColor selects the list form. The list always carries alpha, so jsonColor
// reads all four channels back instead of filling in 1.
Json colorJson(const QX_Rgba &c) {
  std::string hex = hexColor(c);
  if (!hex.empty()) return hex;
  return Json::array({numberJson(c.r), numberJson(c.g), numberJson(c.b), numberJson(c.a)});
}

// Kinds, geometries and transfer modes are written by name when the name is theirs alone.
bool writtenByName(int16_t id) {
  return id == QX_ATTR_COLOR_KIND || id == QX_ATTR_BUMP_KIND || id == QX_ATTR_GEOMETRY ||
         id == QX_ATTR_TRANSFER_MODE;
}

// Chooses the JSON form by the type that value holds; attr matters only for 16-bit numbers, which
// may have a name. The last line takes whatever is left as a colour, so a type added to Value
// needs a test of its own before it.
Json valueJson(const Attr &attr, const Value &value) {
  if (auto *s = std::get_if<std::string>(&value)) return *s;
  if (auto *v = std::get_if<int16_t>(&value)) {
    if (writtenByName(attr.id))
      if (auto name = uniqueNameOf(attr.id, *v)) return *name;
    // Without a name of its own the number is written as it is, which jsonValue reads back for the
    // same attribute.
    return *v;
  }
  if (auto *d = std::get_if<double>(&value)) return numberJson(*d);
  if (auto *p = std::get_if<Point3>(&value))
    return Json::array({numberJson((*p)[0]), numberJson((*p)[1]), numberJson((*p)[2])});
  return colorJson(std::get<QX_Rgba>(value));
}

// A value as a message shows it; lists and objects by their kind alone, since
// a hostile recipe may nest them deeper than a recursive dump can go.
std::string jsonShown(const Json &j) {
  if (j.is_array()) return "a list";
  if (j.is_object()) return "an object";
  std::string text = j.dump();
  // A text of 41 bytes or more keeps its first 37 and gets three dots, so what is shown never
  // passes 40 bytes.
  return text.size() > 40 ? text.substr(0, 37) + "..." : text;
}

// Reads a hex text or a list of three or four numbers. Alpha starts at 1, so [1, 0, 0] becomes the
// opaque colour (1, 0, 0, 1). List values are not held to 0 to 1 here.
std::optional<QX_Rgba> jsonColor(const Json &j) {
  if (j.is_string()) return parseHexColor(j.get<std::string>());
  if (!j.is_array() || j.size() < 3 || j.size() > 4) return std::nullopt;
  double c[4] = {0, 0, 0, 1};
  for (size_t i = 0; i < j.size(); ++i) {
    auto v = jsonNumber(j[i]);
    if (!v) return std::nullopt;
    c[i] = *v;
  }
  return QX_Rgba{c[0], c[1], c[2], c[3]};
}

QX_Rgba needColor(const Json &j, const std::string &context) {
  auto c = jsonColor(j);
  if (!c) fail(context, "expects a colour \"#rrggbb\" or [r, g, b, a], not " + jsonShown(j));
  return *c;
}

// Reads j in the form the attribute holds, the way back from valueJson. It takes more than
// valueJson writes: a 16-bit attribute may also be given as true or false or as a text that
// parseInt16 understands.
Value jsonValue(const Attr &attr, const Json &j, const std::string &context) {
  switch (attr.form) {
  case Form::Text:
    if (!j.is_string()) fail(context, "expects a text, not " + jsonShown(j));
    return j.get<std::string>();
  case Form::Int16:
  case Form::DoubleInt16: {
    if (j.is_string()) return parseInt16(attr, j.get<std::string>(), context);
    if (j.is_boolean()) return static_cast<int16_t>(j.get<bool>() ? 1 : 0);
    // Going through double lets 3.0 count as a whole number. The range is tested before the cast,
    // since converting a double that does not fit an int16_t is undefined: 2.5 fails the floor
    // test and 40000 the range test.
    auto v = j.is_number() ? std::optional<double>(j.get<double>()) : std::nullopt;
    if (!v || *v != std::floor(*v) || *v < -32768 || *v > 32767) {
      std::string names = valueNamesOf(attr.id).empty() ? "" : " or a name";
      fail(context,
           "expects a whole number from -32768 to 32767" + names + ", not " + jsonShown(j));
    }
    return static_cast<int16_t>(*v);
  }
  case Form::Double: {
    auto v = jsonNumber(j);
    if (!v) fail(context, "expects a number, not " + jsonShown(j));
    return *v;
  }
  case Form::Point3: {
    Point3 p{};
    // ok ends the loop at the first element that is no number; the half-filled point is then
    // dropped by the fail below.
    bool ok = j.is_array() && j.size() == 3;
    for (size_t i = 0; ok && i < 3; ++i) {
      auto v = jsonNumber(j[i]);
      ok = v.has_value();
      if (ok) p[i] = *v;
    }
    if (!ok) fail(context, "expects three numbers [x, y, z], not " + jsonShown(j));
    return p;
  }
  default:
    // Any form without a case above is read as a colour, so a new Form needs its own case.
    return needColor(j, context);
  }
}

// ---- places <-> JSON objects ----------------------------------------------------

// The key under which an attribute is written: "name" and "kind" for the
// attributes every place has, the library's name otherwise.
std::string keyOf(const Attr &attr) {
  if (attr.id == QX_ATTR_NAME) return "name";
  if (attr.id == QX_ATTR_COLOR_KIND || attr.id == QX_ATTR_BUMP_KIND) return "kind";
  return attr.name;
}

// Tells which attributes emitPlace may write. Per-pin ones stay out because a layer's "pins" list
// carries them, and applyAttributes would refuse them as keys.
bool written(const Attr &attr) {
  return attr.settable && attr.hasValue && !attr.restates && !attr.perPin;
}

// Adds to out the attributes of place that differ from those of the same place
// of the reference texture (all of them with full).
// The name and the kind come first, the rest in id order.
int order(const Attr &attr) {
  // The ranks run from 0 to 2, and emitPlace makes one pass for each; a further rank needs a
  // further pass there, or its attributes would vanish from recipes.
  if (attr.id == QX_ATTR_NAME) return 0;
  return attr.id == QX_ATTR_COLOR_KIND || attr.id == QX_ATTR_BUMP_KIND ? 1 : 2;
}

// An attribute that the texture gives no value for is skipped, while one that only the reference
// lacks counts as different and is written.
void emitPlace(QX_Texture *texture, const Place &place, QX_Texture *reference,
               const Place &referencePlace, bool full, Json &out) {
  // One pass per rank keeps the catalog's order among attributes of the same rank.
  std::vector<const Attr *> attrs;
  for (int rank = 0; rank < 3; ++rank)
    for (const Attr &attr : attrsAt(place.where))
      if (order(attr) == rank) attrs.push_back(&attr);
  for (const Attr *entry : attrs) {
    const Attr &attr = *entry;
    if (!written(attr)) continue;
    std::string stem = axisStem(attr.name);
    if (!stem.empty()) {
      // The "(X)" attribute stands for its whole group. The other axes are passed over, so the
      // triple is written once, under the stem.
      if (!attr.name.ends_with("(X)")) continue;
      auto group = findAxisGroup(place.where, stem);
      Json triple = Json::array();
      bool differs = full;
      for (const Attr *axis : group) {
        auto v = readAttr(texture, place, *axis);
        auto d = readAttr(reference, referencePlace, *axis);
        if (!v) continue;
        // One differing axis is enough to write all three, because applyAttributes takes a stem
        // only with a full triple.
        differs = differs || !d || !sameValue(*v, *d);
        triple.push_back(valueJson(*axis, *v));
      }
      // If an axis gave no value the triple is short, and a recipe holding it would be refused on
      // reading, so it is left out.
      if (differs && triple.size() == 3) out[stem] = triple;
      continue;
    }
    auto v = readAttr(texture, place, attr);
    if (!v) continue;
    auto d = readAttr(reference, referencePlace, attr);
    if (!full && d && sameValue(*v, *d)) continue;
    out[keyOf(attr)] = valueJson(attr, *v);
  }
}

// One pin of a layer's colour map: its location and the colours to its left and right. kind holds
// what QX_EnumPins answered; it is neither compared nor written, and pins read from JSON leave it
// at 0.
struct Pin {
  double at;
  QX_Rgba left, right;
  int16_t kind;
};

// Collects pins by rising index until QX_EnumPins answers 0. The counter is 32 bits wide so that
// it can pass INT16_MAX and end the loop; an int16_t never could.
std::vector<Pin> pinsOf(QX_Texture *texture, int16_t layer) {
  std::vector<Pin> pins;
  for (int32_t i = 0; i <= INT16_MAX; ++i) {
    Pin pin{};
    pin.kind = QX_EnumPins(texture, layer, static_cast<int16_t>(i), &pin.at, &pin.left, &pin.right);
    if (pin.kind == 0) break;
    pins.push_back(pin);
  }
  return pins;
}

// The sizes are compared first, so that b[i] exists for every i below.
bool samePins(const std::vector<Pin> &a, const std::vector<Pin> &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!sameValue(a[i].at, b[i].at) || !sameValue(a[i].left, b[i].left) ||
        !sameValue(a[i].right, b[i].right))
      return false;
  }
  return true;
}

// Equal sides become one "color", different ones "left" and "right". pinsFromJson refuses a mix of
// the two forms.
Json pinsJson(const std::vector<Pin> &pins) {
  Json out = Json::array();
  for (const Pin &pin : pins) {
    Json p = {{"at", numberJson(pin.at)}};
    if (sameValue(pin.left, pin.right)) {
      p["color"] = colorJson(pin.left);
    } else {
      p["left"] = colorJson(pin.left);
      p["right"] = colorJson(pin.right);
    }
    out.push_back(p);
  }
  return out;
}

// The library hands out the field's address as an integer. Reading or writing through the result
// therefore touches the texture's own setting, not a copy. Null means that the query failed, which
// callers have to test.
int16_t *infoField(QX_Texture *texture, int16_t kind) {
  intptr_t address = 0;
  if (!QX_GetTextureInfo(texture, kind, 0, &address)) return nullptr;
  return reinterpret_cast<int16_t *>(address);
}

// ---- applying a recipe -------------------------------------------------------------

std::string joinPath(const std::string &path, const std::string &key) {
  return path.empty() ? key : path + "." + key;
}

// Carries out one recipe on one texture. It owns neither: texture is borrowed, and channels points
// into the recipe given to apply, so both must outlive its use. recipeToTexture reads seed,
// channels and doubts once apply has returned.
struct Applier {
  QX_Texture *texture;
  std::string origin;
  // The key that set each attribute of each place so far: a place's setting
  // named twice (by names that differ in case, by "kind" and its attribute's
  // name, ...) is refused as a key given twice is.
  std::map<std::tuple<Where, int16_t, int16_t>, std::string> setBy = {};
  std::vector<Doubt> doubts = {};
  uint64_t seed = 0;              // the recipe's "seed", applied once every setting is made
  const Json *channels = nullptr; // the recipe's "channels" (channel_sources.h)

  // Writes an attribute that the recipe names by key, at keyPath.
  void assign(const Place &place, const Attr &attr, const Json &value, const std::string &key,
              const std::string &keyPath) {
    // try_emplace leaves an entry that exists untouched, so at->second is still the first key, for
    // the message. The place's index is part of the map's key, so the same attribute in layers 0
    // and 1 makes two entries and no clash.
    auto [at, isNew] = setBy.try_emplace({place.where, place.index, attr.id}, key);
    if (!isNew)
      fail(context(keyPath), "'" + attr.name + "' is set already, by '" + at->second + "'");
    writeAttr(texture, place, attr, jsonValue(attr, value, context(keyPath)), context(keyPath));
  }

  std::string context(const std::string &path) const {
    return path.empty() ? origin : origin + ": " + path;
  }

  // Hands j back, so that the check can stand inside the call that uses the object.
  const Json &needObject(const Json &j, const std::string &path) const {
    if (!j.is_object()) fail(context(path), "expects an object {...}, not " + jsonShown(j));
    return j;
  }

  // A name that exists at another place gets a message saying where it belongs; only a name known
  // nowhere gets spelling suggestions, drawn from the caller's list and the place's attribute
  // names.
  [[noreturn]] void unknownKey(const Place &place, const std::string &key, const std::string &path,
                               const std::vector<std::string> &suggestions) const {
    std::vector<std::string> keys = suggestions;
    for (const std::string &name : attrNames(place.where)) keys.push_back(name);
    auto elsewhere = placesWithName(key);
    if (!elsewhere.empty())
      fail(context(path), "'" + key + "' is not an attribute of " + describe(place) +
                              "; it is set in " + sectionOf(elsewhere.front()));
    fail(context(path), "unknown attribute '" + key + "'" + didYouMean(key, keys));
  }

  static std::string sectionOf(Where where) {
    switch (where) {
    case Where::Layer:
      return "a layer of \"layers\"";
    case Where::Bump:
      return "\"bump\"";
    case Where::Global:
      return "the top level of the recipe";
    case Where::Lighting:
      return "\"lighting\"";
    default:
      return "a light of \"lights\"";
    }
  }

  // Applies the attribute keys of object j to place, leaving out the keys of
  // skip (the caller handles them); suggestions are further keys that a
  // misspelling may have meant.
  void applyAttributes(const Place &place, const Json &j, const std::string &path,
                       const std::vector<std::string> &skip,
                       const std::vector<std::string> &suggestions) {
    // Each key is tried as a short name, then as an attribute's name, then as the stem of an axis
    // group. unknownKey does not return, so past it the group is known not to be empty.
    for (const auto &[key, value] : j.items()) {
      bool skipped = false;
      for (const std::string &s : skip) skipped = skipped || s == key;
      if (skipped) continue;
      std::string keyPath = joinPath(path, key);
      const Attr *attr = nullptr;
      if (key == "name") attr = findById(place.where, QX_ATTR_NAME);
      // "kind" means a different attribute in a layer than in the bump. At other places it has no
      // special meaning and goes to findAttr like any key.
      if (key == "kind" && place.where == Where::Layer)
        attr = findById(place.where, QX_ATTR_COLOR_KIND);
      if (key == "kind" && place.where == Where::Bump)
        attr = findById(place.where, QX_ATTR_BUMP_KIND);
      if (!attr) attr = findAttr(place.where, key);
      if (attr) {
        if (attr->perPin)
          fail(context(keyPath), "pins are given in \"pins\", not by '" + attr->name + "'");
        assign(place, *attr, value, key, keyPath);
        continue;
      }
      auto group = findAxisGroup(place.where, key);
      if (group.empty()) unknownKey(place, key, path, suggestions);
      if (!value.is_array() || value.size() != 3)
        fail(context(keyPath), "expects three numbers [x, y, z], not " + jsonShown(value));
      // Each axis goes through assign by itself, so a stem and the name of one of its axes in the
      // same object are caught as set twice. All three share the stem's path in errors.
      for (size_t i = 0; i < 3; ++i) assign(place, *group[i], value[i], key, keyPath);
    }
  }

  // Gives null when the place has no attribute of that id. apply uses the result for the geometry
  // directly, so the catalog must list it under Where::Global.
  static const Attr *findById(Where where, int16_t id) {
    for (const Attr &attr : attrsAt(where))
      if (attr.id == id) return &attr;
    return nullptr;
  }

  // Replaces the layer's colour map with pins. Every rule for the list as a whole is tested before
  // the first change to the map.
  void applyPins(int16_t layer, const std::vector<Pin> &pins, const std::string &path) {
    if (pins.size() < 2) fail(context(path), "a colour map needs at least two pins");
    // Pins are numbered by 16-bit indices.
    if (pins.size() > size_t{INT16_MAX} + 1)
      fail(context(path), "a colour map holds at most " + std::to_string(INT16_MAX + 1) + " pins");
    // Both ends are compared exactly. The lists from gradientFromJson meet this, since their first
    // location is 0 divided by a count and their last is set to 1.0.
    if (pins.front().at != 0.0) fail(context(path), "the first pin must be at 0");
    if (pins.back().at != 1.0) fail(context(path), "the last pin must be at 1");
    for (size_t i = 1; i < pins.size(); ++i) {
      // Equal locations pass, so 0, 0.5, 0.5, 1 is a valid list. The negated form also refuses a
      // NaN, for which every comparison is false.
      if (!(pins[i].at >= pins[i - 1].at))
        fail(context(path + "[" + std::to_string(i) + "]"),
             "pins must be in order of \"at\", from 0 to 1");
    }
    // Start from a map of its two end pins, then place the inner pins in order.
    QX_Rgba l, r;
    // Index 1 is asked about again after each deletion, because the next pin takes its place; the
    // loop ends when QX_EnumPins answers less than 3 for it. What at, l and r receive is not used.
    double at;
    while (QX_EnumPins(texture, layer, 1, &at, &l, &r) >= 3) QX_DeletePin(texture, layer, 1);
    // An end pin gets one colour for both sides: the first pin's right and the last pin's left.
    // Nothing is lost by this, as both readers of pins give end pins equal sides.
    QX_ModifyPin(texture, layer, 0, nullptr, &pins.front().right, &pins.front().right);
    QX_ModifyPin(texture, layer, 1, nullptr, &pins.back().left, &pins.back().left);
    // Going up in location, each new pin must land at its own index, so the library's answer has
    // to be i. For four pins, i runs over 1 and 2, between the two ends.
    for (size_t i = 1; i + 1 < pins.size(); ++i) {
      if (QX_InsertPin(texture, layer, pins[i].at, &pins[i].left, &pins[i].right) !=
          static_cast<int16_t>(i))
        fail(context(path + "[" + std::to_string(i) + "]"),
             "the pin could not be placed (out of memory?)");
    }
  }

  // Checks each pin by itself: its keys, its location and which colours it has. The order of the
  // pins and the locations of the ends are left to applyPins, which gradients pass through as
  // well.
  std::vector<Pin> pinsFromJson(const Json &j, const std::string &path) const {
    if (!j.is_array()) fail(context(path), "expects a list of pins, not " + jsonShown(j));
    std::vector<Pin> pins;
    for (size_t i = 0; i < j.size(); ++i) {
      std::string pinPath = path + "[" + std::to_string(i) + "]";
      const Json &p = needObject(j[i], pinPath);
      Pin pin{};
      bool haveAt = false, haveColor = false, haveLeft = false, haveRight = false;
      for (const auto &[key, value] : p.items()) {
        std::string keyPath = pinPath + "." + key;
        if (key == "at") {
          auto v = jsonNumber(value);
          // jsonNumber lets the text "nan" through; the negated range test refuses it here along
          // with values outside the range.
          if (!v || !(*v >= 0.0 && *v <= 1.0))
            fail(context(keyPath), "expects a location from 0 to 1, not " + jsonShown(value));
          pin.at = *v;
          haveAt = true;
        } else if (key == "color") {
          pin.left = pin.right = needColor(value, context(keyPath));
          haveColor = true;
        } else if (key == "left") {
          pin.left = needColor(value, context(keyPath));
          haveLeft = true;
        } else if (key == "right") {
          pin.right = needColor(value, context(keyPath));
          haveRight = true;
        } else {
          fail(context(keyPath),
               "unknown pin key '" + key + "'" + didYouMean(key, {"at", "color", "left", "right"}));
        }
      }
      if (!haveAt) fail(context(pinPath), "a pin needs \"at\"");
      // Tested after the loop because the keys may come in any order. What remains is "color"
      // alone or both sides together; a pin with only "left" fails the second test.
      if (haveColor && (haveLeft || haveRight))
        fail(context(pinPath), "a pin has either \"color\" or \"left\" and \"right\"");
      if (!haveColor && !(haveLeft && haveRight))
        fail(context(pinPath), "a pin needs \"color\", or \"left\" and \"right\"");
      // True for the first and the last pin. applyPins passes a single colour for each of these,
      // so two sides could not be kept.
      bool end = i == 0 || i + 1 == j.size();
      if (end && !haveColor) fail(context(pinPath), "an end pin has one \"color\"");
      pins.push_back(pin);
    }
    return pins;
  }

  // Spreads n colours evenly, colour i at i / (n - 1): three colours land at 0, 0.5 and 1. The
  // size test keeps the divisor from being 0.
  std::vector<Pin> gradientFromJson(const Json &j, const std::string &path) const {
    if (!j.is_array() || j.size() < 2)
      fail(context(path), "expects a list of at least two colours, not " + jsonShown(j));
    std::vector<Pin> pins;
    for (size_t i = 0; i < j.size(); ++i) {
      QX_Rgba c = needColor(j[i], context(path + "[" + std::to_string(i) + "]"));
      double at = i + 1 == j.size() ? 1.0 : static_cast<double>(i) / (j.size() - 1);
      pins.push_back({at, c, c, 0});
    }
    return pins;
  }

  // The layer at index must exist already; apply adds all of them before the first call. "pins"
  // and "gradient" are skipped as attributes but still offered as suggestions for a misspelt key.
  void applyLayer(int16_t index, const Json &j, const std::string &path) {
    needObject(j, path);
    Place place{Where::Layer, index};
    applyAttributes(place, j, path, {"pins", "gradient"}, {"name", "kind", "pins", "gradient"});
    if (j.contains("pins") && j.contains("gradient"))
      fail(context(path), "a layer has either \"pins\" or \"gradient\"");
    if (j.contains("pins"))
      applyPins(index, pinsFromJson(j["pins"], path + ".pins"), path + ".pins");
    if (j.contains("gradient"))
      applyPins(index, gradientFromJson(j["gradient"], path + ".gradient"), path + ".gradient");
  }

  void applyView(const Json &j, const std::string &path) {
    needObject(j, path);
    for (const auto &[key, value] : j.items()) {
      std::string keyPath = path + "." + key;
      // 0 stands for an unknown key here, which works only while neither of the two constants is
      // 0.
      int16_t kind = key == "mode" ? QX_INFO_VIEW_MODE : key == "layer" ? QX_INFO_CURRENT_LAYER : 0;
      if (!kind)
        fail(context(keyPath),
             "unknown view key '" + key + "'" + didYouMean(key, {"mode", "layer"}));
      // Only a JSON integer will do: 1.0 is refused here, though jsonValue would take it for a
      // 16-bit attribute.
      if (!value.is_number_integer() || value.get<long long>() < -32768 ||
          value.get<long long>() > 32767)
        fail(context(keyPath), "expects a whole number, not " + jsonShown(value));
      if (int16_t *field = infoField(texture, kind))
        *field = static_cast<int16_t>(value.get<int>());
    }
  }

  // "normalStrength" (a number above 0, at most 32) and "normalConvention"
  // ("opengl" or "directx"): how the texture's normal maps are drawn.
  void applyNormalStyle(const std::string &key, const Json &value) {
    // The library sets strength and convention in one call. Starting from the current pair and
    // replacing one half lets the two keys come in either order without the second undoing the
    // first.
    double strength = QXE_GetNormalMapStrength(texture);
    int16_t convention = QXE_GetNormalMapConvention(texture);
    std::string error;
    if (key == "normalStrength") {
      if (!value.is_number()) fail(context(key), "expects a number, not " + jsonShown(value));
      strength = value.get<double>();
      if (!normalStrengthValid(strength, &error)) fail(context(key), error);
    } else {
      if (!value.is_string()) fail(context(key), "expects a text, not " + jsonShown(value));
      convention = normalConventionOf(value.get<std::string>(), &error);
      // A negative answer marks a text that names no convention; error then holds the message.
      if (convention < 0) fail(context(key), error);
    }
    if (QXE_SetNormalMapStyle(texture, strength, convention) != QX_OK)
      fail(context(key), "out of memory");
  }

  void apply(const Json &recipe) {
    needObject(recipe, "");
    // Serves only to suggest a spelling for an unknown key. The branches below decide what is
    // accepted, so a new top-level key needs a branch as well as an entry here.
    static const std::vector<std::string> topKeys = {
        "description", "name",           "geometry",         "view", "layers",   "bump", "lighting",
        "lights",      "normalStrength", "normalConvention", "seed", "channels", "tile"};
    for (const auto &[key, value] : recipe.items()) {
      if (key == "normalStrength" || key == "normalConvention") {
        applyNormalStyle(key, value);
      } else if (key == "tile") {
        if (!value.is_boolean())
          fail(context(key), "expects true or false, not " + jsonShown(value));
        if (QXE_SetPeriodicTile(texture, value.get<bool>() ? 1 : 0) != QX_OK)
          fail(context(key), "out of memory");
      } else if (key == "seed") {
        // The JSON parser stores whole numbers without a minus sign as unsigned, but a recipe
        // built in code may hold a signed one, which is taken when it is not negative. 2.0 and -1
        // are refused.
        if (!value.is_number_unsigned() &&
            !(value.is_number_integer() && value.get<int64_t>() >= 0))
          fail(context(key),
               "expects a whole number from 0 to 18446744073709551615, not " + jsonShown(value));
        seed = value.get<uint64_t>();
      } else if (key == "channels") {
        // Only noted, since recipeToTexture sets the channel sources after the seed has been
        // applied.
        channels = &value;
      } else if (key == "description") {
        if (!value.is_string()) fail(context(key), "expects a text, not " + jsonShown(value));
      } else if (key == "layers") {
        if (!value.is_array()) fail(context(key), "expects a list of layers");
        // The recipe of a texture file without layers: the library keeps at
        // least one, so the new texture's stays.
        if (value.empty())
          doubts.push_back({key, "no layers; the texture keeps its one default layer (a texture "
                                 "made through the library has at least one)"});
        // Layers are addressed by int16_t, so the casts of i below depend on this limit.
        if (value.size() > 32767) fail(context(key), "too many layers");
        // A new texture already has one layer, so the count starts at 1: a list of three layers
        // adds two. All are added before any is filled.
        for (size_t i = 1; i < value.size(); ++i)
          if (QX_AddColorLayer(texture) == QX_LAYER_NONE)
            fail(context(key), "out of memory for layer " + std::to_string(i));
        for (size_t i = 0; i < value.size(); ++i)
          applyLayer(static_cast<int16_t>(i), value[i],
                     placePath({Where::Layer, static_cast<int16_t>(i)}));
      } else if (key == "bump") {
        applyAttributes({Where::Bump}, needObject(value, key), key, {}, {"name", "kind"});
      } else if (key == "lighting") {
        applyAttributes({Where::Lighting}, needObject(value, key), key, {}, {"name"});
      } else if (key == "lights") {
        if (!value.is_array() || value.size() > 3)
          fail(context(key), "expects a list of at most three lights");
        // Lights are numbered from 1, so the first element sets light 1. A shorter list leaves the
        // remaining lights as the new texture has them.
        for (size_t i = 0; i < value.size(); ++i) {
          const Place light{Where::Light, static_cast<int16_t>(i + 1)};
          const std::string path = placePath(light);
          applyAttributes(light, needObject(value[i], path), path, {}, {});
        }
      } else if (key == "view") {
        applyView(value, key);
      } else if (key == "geometry") {
        assign({Where::Global}, *findById(Where::Global, QX_ATTR_GEOMETRY), value, key, key);
      } else {
        // Any other key is taken as an attribute of the whole texture, wrapped in an object of one
        // member to suit applyAttributes. The empty path makes errors name the key alone, and
        // setBy lasts across these calls, so two keys for one attribute are still caught.
        Json single = Json::object();
        single[key] = value;
        applyAttributes({Where::Global}, single, "", {}, topKeys);
      }
    }
  }
};

} // namespace

// fresh is the measure for every comparison and has to live until the lights are written. Each
// layer is measured against its layer 0, each light against the light of the same number.
Json textureToRecipe(QX_Texture *texture, bool full) {
  TexturePtr fresh = newTexture();
  Json recipe = Json::object();
  emitPlace(texture, {Where::Global}, fresh.get(), {Where::Global}, full, recipe);

  int16_t *mode = infoField(texture, QX_INFO_VIEW_MODE);
  int16_t *current = infoField(texture, QX_INFO_CURRENT_LAYER);
  // These two are measured against constants, not against fresh, and are written together when
  // either differs.
  if (mode && current && (full || *mode != QX_VIEW_ALL || *current != 0))
    recipe["view"] = {{"mode", *mode}, {"layer", *current}};
  if (QXE_GetPeriodicTile(texture)) recipe["tile"] = true;

  Json layers = Json::array();
  std::vector<Pin> freshPins = pinsOf(fresh.get(), 0);
  for (int16_t i = 0; i < QX_CountColorLayers(texture); ++i) {
    Json layer = Json::object();
    emitPlace(texture, {Where::Layer, i}, fresh.get(), {Where::Layer, 0}, full, layer);
    std::vector<Pin> pins = pinsOf(texture, i);
    if (full || !samePins(pins, freshPins)) layer["pins"] = pinsJson(pins);
    // A layer without differences is still added, as {}, because the length of the list tells
    // recipeToTexture how many layers to make.
    layers.push_back(layer);
  }
  recipe["layers"] = layers;

  Json bump = Json::object();
  emitPlace(texture, {Where::Bump}, fresh.get(), {Where::Bump}, full, bump);
  if (full || !bump.empty()) recipe["bump"] = bump;

  Json lighting = Json::object();
  emitPlace(texture, {Where::Lighting}, fresh.get(), {Where::Lighting}, full, lighting);
  if (full || !lighting.empty()) recipe["lighting"] = lighting;

  Json lights = Json::array();
  bool anyLight = full;
  for (int16_t k = 1; k <= 3; ++k) {
    Json light = Json::object();
    emitPlace(texture, {Where::Light, k}, fresh.get(), {Where::Light, k}, full, light);
    anyLight = anyLight || !light.empty();
    lights.push_back(light);
  }
  // Empty lights are dropped from the end only. One before a written light stays as {}, since the
  // position in the list is the light's number: a change to light 2 alone gives [{}, {...}].
  if (anyLight) {
    while (!lights.empty() && lights.back().empty() && !full) lights.erase(lights.size() - 1);
    recipe["lights"] = lights;
  }
  const double strength = QXE_GetNormalMapStrength(texture);
  const int16_t convention = QXE_GetNormalMapConvention(texture);
  // The normal-map style is written only when set: recipes of textures
  // without it stay as they were.
  if (strength != 1.0) recipe["normalStrength"] = strength;
  if (convention != QXE_NORMALS_OPENGL)
    recipe["normalConvention"] = normalConventionName(convention);
  if (Json channels = channelsJson(texture); !channels.is_null()) recipe["channels"] = channels;
  return recipe;
}

TexturePtr recipeToTexture(const Json &recipe, const std::string &origin,
                           std::vector<Doubt> *doubts, std::optional<uint64_t> seed) {
  TexturePtr texture = newTexture();
  Applier applier{texture.get(), origin};
  applier.apply(recipe);
  // The seed adds offsets to the translations the recipe has set, so a setting made after it would
  // wipe out the shift. A seed given by the caller wins even when it is 0, which shifts nothing.
  if (applySeed(texture.get(), seed.value_or(applier.seed)) != QX_OK)
    fail(origin, "the seed cannot be applied to the texture");
  if (applier.channels)
    setChannelSources(texture.get(), *applier.channels, origin, seed.value_or(applier.seed));
  // Appended, so doubts the caller has already gathered stay. Nothing is added when the recipe
  // fails, as fail does not come back here.
  if (doubts) doubts->insert(doubts->end(), applier.doubts.begin(), applier.doubts.end());
  return texture;
}

Json parseRecipe(const std::string &text, const std::string &origin) {
  return parseJson(text, origin, "recipe");
}

namespace {

// The longest line a list or object of plain values may fill, counting its indent and key but not
// a comma after it.
constexpr size_t kLineWidth = 100;

// Unlike the library's compact dump, this puts a space after each comma and colon. Keys go through
// Json(...).dump() to be quoted and escaped.
std::string inlineText(const Json &j) {
  if (!j.is_structured()) return j.dump();
  std::string out = j.is_object() ? "{" : "[";
  bool first = true;
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (!first) out += ", ";
    first = false;
    if (j.is_object()) out += Json(it.key()).dump() + ": ";
    out += inlineText(*it);
  }
  return out + (j.is_object() ? "}" : "]");
}

// An empty list or object counts as a plain value, so a member such as {} does not force its
// parent over several lines.
bool flat(const Json &j) {
  for (const Json &child : j)
    if (child.is_structured() && !child.empty()) return false;
  return true;
}

// Objects and lists of plain values stay on one line when they fit; the rest
// take a line per member.
void writeJson(const Json &j, size_t indent, size_t used, std::string &out) {
  // used is the width already taken on the line by the indent and the key. With 20 taken, a list
  // of 80 characters still fits and one of 81 is broken up.
  std::string one = inlineText(j);
  if (!j.is_structured() || (flat(j) && used + one.size() <= kLineWidth)) {
    out += one;
    return;
  }
  std::string pad(indent + 2, ' ');
  out += j.is_object() ? "{\n" : "[\n";
  bool first = true;
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (!first) out += ",\n";
    first = false;
    out += pad;
    std::string key = j.is_object() ? Json(it.key()).dump() + ": " : "";
    out += key;
    writeJson(*it, indent + 2, pad.size() + key.size(), out);
  }
  out += "\n" + std::string(indent, ' ') + (j.is_object() ? "}" : "]");
}

} // namespace

std::string recipeText(const Json &recipe) {
  std::string out;
  writeJson(recipe, 0, 0, out);
  return out + "\n";
}

} // namespace qxtex
