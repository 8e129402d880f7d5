/*
 * Turns ranges of attribute values into numbered, reproducible variations of a texture and
 * describes them in a JSON manifest. Settings are parsed into a plan, checkPlan tests the plan,
 * and makeVariation then copies the base texture, draws each setting, writes it and applies the
 * seed. Nothing is remembered between variations: seed, file names and drawn values follow from
 * the plan and the index alone, so they can be made in any order. checkPlan must come first,
 * because the seed arithmetic relies on the limits it sets.
 */
#include "variations.h"

#include "assignments.h"
#include "errors.h"
#include "output_file.h"
#include "seeds.h"
#include "text.h"
#include "texture_io.h"
#include "values.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace qxtex {
namespace {

// Called only for the forms that settingOf refuses, so the default case stands for Rgba.
std::string formOf(Form form) {
  switch (form) {
  case Form::Text:
    return "a text";
  case Form::Point3:
    return "three numbers";
  default:
    return "a colour";
  }
}

double endValue(const Attr &attr, const std::string &text, const std::string &context) {
  Value v = parseValueText(attr, trim(text), context);
  // A 16-bit value widens to double without loss. Since settingOf has already turned away texts,
  // points and colours, the only other form left is double, and the std::get below cannot throw.
  if (auto *whole = std::get_if<int16_t>(&v)) return *whole;
  double d = std::get<double>(v);
  if (!std::isfinite(d)) fail(context, "'" + trim(text) + "' is not a finite number");
  return d;
}

// The setting of attrs named name at place, its ends still to be given.
VariedSetting settingOf(const Assignment &a, const Place &place, const std::string &origin) {
  // The assignment names either one attribute or an axis group; in the second case attr is null
  // and the name comes from the stem of the first axis.
  VariedSetting s{place, a.attr ? a.attr->name : axisStem(a.axes[0]->name), "", {}, false, 0, 0};
  s.context = origin + ": " + describe(place) + ": " + a.name;
  if (a.attr)
    s.attrs = {a.attr};
  else
    s.attrs = a.axes;
  // The first attribute speaks for the group: its form and its pin flag are taken to hold for the
  // other axes too.
  const Attr &attr = *s.attrs[0];
  if (attr.perPin) fail(s.context, "'" + attr.name + "' belongs to a pin; vary draws no pins");
  if (attr.form == Form::Text || attr.form == Form::Point3 || attr.form == Form::Rgba)
    fail(s.context, "'" + attr.name + "' holds " + formOf(attr.form) + "; vary draws numbers");
  s.whole = attr.form != Form::Double;
  return s;
}

void checkRange(const VariedSetting &s, const std::string &shown) {
  if (s.low > s.high) fail(s.context, "the range '" + shown + "' is empty: LOW is above HIGH");
  // Two finite ends can still lie too far apart: -1e308..1e308 has a width that overflows to
  // infinity, and drawValue multiplies by that width.
  if (!std::isfinite(s.high - s.low)) fail(s.context, "the range '" + shown + "' is too wide");
}

// The value drawn for one attribute of the setting.
Value drawValue(const VariedSetting &s, SeedStream &stream) {
  if (s.whole) {
    // The 1 makes HIGH itself reachable: 2..5 gives a span of 4, and equal ends give 1. The full
    // 16-bit range gives 65536, which is why the count is held in a wider type.
    auto span = static_cast<uint64_t>(s.high - s.low) + 1;
    return static_cast<int16_t>(static_cast<int64_t>(s.low) +
                                static_cast<int64_t>(stream.below(span)));
  }
  double v = s.low + (s.high - s.low) * stream.unit();
  // Rounding in the line above can land just over HIGH, so the result is capped there.
  return v > s.high ? s.high : v;
}

Json valueJson(const Value &v) {
  if (auto *whole = std::get_if<int16_t>(&v)) return *whole;
  return std::get<double>(v);
}

// Whether every setting is of one place: the manifest then names the place
// once and the settings by their names alone.
bool onePlace(const VariationPlan &plan) {
  // A plan without settings answers true, and front() is not touched in that case.
  for (const VariedSetting &s : plan.settings)
    if (!(s.place == plan.settings.front().place)) return false;
  return true;
}

// With settings in several places the bare name could occur twice and one draw would overwrite
// another in the manifest, so the path is put in front.
std::string keyOf(const VariationPlan &plan, const VariedSetting &s) {
  return onePlace(plan) ? s.name : placePath(s.place) + "." + s.name;
}

// The result serves both as the picture's file extension and as the format named in the manifest.
const char *formatName(PictureFormat format) {
  return format == PictureFormat::Bmp ? "bmp" : format == PictureFormat::Exr ? "exr" : "png";
}

} // namespace

VariedSetting parseVariedSetting(const std::string &text, const Place &place,
                                 const std::string &origin) {
  Assignment a = splitAssignment(text, place, origin);
  VariedSetting s = settingOf(a, place, origin);
  // Splits at the first pair of dots, so "1..5" gives 1 and 5, and "1...5" gives 1 and .5.
  size_t dots = a.value.find("..");
  if (dots == std::string::npos) fail(s.context, "'" + a.value + "' is not a range LOW..HIGH");
  s.low = endValue(*s.attrs[0], a.value.substr(0, dots), s.context);
  s.high = endValue(*s.attrs[0], a.value.substr(dots + 2), s.context);
  checkRange(s, a.value);
  return s;
}

VariedSetting variedSetting(const std::string &name, const Place &place, double low, double high,
                            const std::string &origin) {
  // splitAssignment finds the name as NAME=VALUE finds it.
  Assignment a = splitAssignment(name + "=", place, origin);
  VariedSetting s = settingOf(a, place, origin);
  for (double end : {low, high}) {
    // Must come before checkRange: comparisons with a NaN are false, so its test for an empty
    // range would let one through.
    if (!std::isfinite(end)) fail(s.context, "the ends of a range must be finite numbers");
    if (s.whole && (end != std::floor(end) || end < -32768 || end > 32767))
      fail(s.context, "'" + s.attrs[0]->name + "' holds whole numbers of 16 bits; give whole ends");
  }
  s.low = low;
  s.high = high;
  checkRange(s, formatNumber(low) + ".." + formatNumber(high));
  return s;
}

void checkPlan(const VariationPlan &plan) {
  if (plan.count < 1 || plan.count > kMaxVariations)
    throw UsageError("--count: must be from 1 to " + std::to_string(kMaxVariations));
  // Subtracts from the maximum because firstSeed + count - 1 could wrap round to a small number.
  // With a count of 3 the highest first seed accepted is 2^64 - 3, whose last variation gets 2^64
  // - 1. The check of count above keeps count - 1 from being negative in the cast.
  if (plan.firstSeed > UINT64_MAX - static_cast<uint64_t>(plan.count - 1))
    throw UsageError("--seed: the seeds of the variations go beyond 18446744073709551615");
  if ((plan.maps.alpha || !plan.maps.maps.empty()) && plan.format == PictureFormat::Bmp)
    throw UsageError("a BMP picture holds only the lit colour; write maps and alpha as PNG");
  // A throwaway list: adding the settings one by one makes addSetting compare each with those
  // before it, which also covers plans whose settings were filled in directly.
  std::vector<VariedSetting> settings;
  for (const VariedSetting &s : plan.settings) addSetting(settings, s);
}

// Compares attribute ids, not setting names, so a single axis clashes with an earlier group that
// contains it. The same attribute in another place is no clash.
void addSetting(std::vector<VariedSetting> &settings, const VariedSetting &setting) {
  for (const VariedSetting &earlier : settings)
    if (earlier.place == setting.place)
      for (const Attr *drawn : earlier.attrs)
        for (const Attr *attr : setting.attrs)
          if (drawn->id == attr->id)
            fail(setting.context, "'" + attr->name + "' is drawn by an earlier --set");
  settings.push_back(setting);
}

VariationFiles variationFiles(const VariationPlan &plan, int index) {
  char name[32];
  // Four digits are a minimum width: 7 gives variation-0007 and 12345 gives variation-12345. Names
  // therefore sort in index order only up to 9999.
  std::snprintf(name, sizeof name, "variation-%04d", index);
  VariationFiles files{
      name, std::string(name) + ".nxo", name + std::string(".") + formatName(plan.format), {}};
  for (int m : plan.maps.maps) files.maps.push_back(mapPath(files.picture, m));
  return files;
}

// Goes through variationFiles, as makeVariation does, so the list cannot drift from the names used
// there. Two variations with one map each give 1 + 2 * 3 = 7 names.
std::vector<std::string> planFiles(const VariationPlan &plan) {
  std::vector<std::string> names = {kManifestFile};
  for (int i = 1; i <= plan.count; ++i) {
    VariationFiles files = variationFiles(plan, i);
    names.push_back(files.texture);
    names.push_back(files.picture);
    for (std::string &map : files.maps) names.push_back(std::move(map));
  }
  return names;
}

Variation makeVariation(const VariationPlan &plan, QX_Texture *base, int index,
                        const std::string &origin) {
  Variation v;
  v.index = index;
  // Index counts from 1, so the first variation gets firstSeed itself; with firstSeed 10, index 3
  // gets 12.
  v.seed = plan.firstSeed + static_cast<uint64_t>(index - 1);
  v.files = variationFiles(plan, index);
  v.texture = copyTexture(base, origin);
  v.settings = Json::object();
  for (size_t j = 0; j < plan.settings.size(); ++j) {
    const VariedSetting &s = plan.settings[j];
    // Each setting has a stream of its own, chosen by the variation's seed and the setting's
    // position. Changing one range or appending a setting leaves the other draws as they were,
    // while reordering the settings changes them.
    SeedStream stream(v.seed, kSettingPurpose + j);
    Json drawn = Json::array();
    // The attributes of an axis group draw in turn from the same stream, so their order decides
    // which value each one gets.
    for (const Attr *attr : s.attrs) {
      Value value = drawValue(s, stream);
      writeAttr(v.texture.get(), s.place, *attr, value, s.context);
      drawn.push_back(valueJson(value));
    }
    // One attribute is recorded as a bare number, an axis group as an array in the order of its
    // attributes.
    v.settings[keyOf(plan, s)] = drawn.size() == 1 ? drawn[0] : drawn;
  }
  // Comes after the drawn values are written, so the seed acts on the texture as the settings left
  // it.
  if (applySeed(v.texture.get(), v.seed) != QX_OK)
    fail(origin, "the seed cannot be applied to the texture");
  return v;
}

Json manifestEntry(const VariationPlan &plan, const Variation &variation) {
  Json entry = {{"index", variation.index},
                {"seed", variation.seed},
                {"settings", variation.settings},
                {"texture", variation.files.texture},
                {"picture", variation.files.picture}};
  if (!plan.maps.maps.empty()) {
    Json files = Json::object();
    // Pairs the two lists by position, so the variation must have been made from this same plan.
    for (size_t i = 0; i < plan.maps.maps.size(); ++i)
      files[mapName(plan.maps.maps[i])] = variation.files.maps[i];
    entry["maps"] = files;
  }
  return entry;
}

std::string manifestText(const VariationPlan &plan, const Json &entries) {
  Json inputs = {{"input", plan.input},
                 {"count", plan.count},
                 {"seed", plan.firstSeed},
                 {"size", std::to_string(plan.width) + "x" + std::to_string(plan.height)},
                 {"format", formatName(plan.format)}};
  const bool shared = onePlace(plan);
  // The test for empty settings is needed because onePlace also answers true without any, and
  // front() of an empty vector is undefined.
  if (!plan.settings.empty() && shared) inputs["place"] = placePath(plan.settings.front().place);
  Json sets = Json::array();
  for (const VariedSetting &s : plan.settings) {
    Json one = {{"name", keyOf(plan, s)}, {"low", s.low}, {"high", s.high}};
    // Whole-number ends are stored as integers, so that they appear as 3 and not as 3.0.
    if (s.whole) one = {{"name", keyOf(plan, s)}, {"low", int(s.low)}, {"high", int(s.high)}};
    sets.push_back(one);
  }
  inputs["set"] = sets;
  Json manifest = {{"inputs", inputs}, {"variations", entries}};
  return manifest.dump(2) + "\n";
}

void removeManifest(const std::string &dir) {
  const std::string path = dir + "/" + kManifestFile;
  // A manifest that does not exist is already the wanted state, so ENOENT counts as success; other
  // errors stop the run.
  if (unlink(path.c_str()) != 0 && errno != ENOENT)
    fail(path, std::string("cannot remove: ") + std::strerror(errno));
}

void writeManifest(const std::string &dir, const std::string &text) {
  // writeOutput puts the bytes into a temporary and renames it into place
  // only once every byte is written; a failure removes the temporary.
  writeOutput(dir + "/" + kManifestFile, text);
}

} // namespace qxtex
