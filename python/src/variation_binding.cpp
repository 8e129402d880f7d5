// Variations: the plan of qxtex vary (texkit's planner), for
// qx32100.batch.render_variations. The planner names and draws every
// variation and writes the manifest; the package only spreads the drawing
// of the pictures.

#include "texture_object.h"

#include "assignments.h"
#include "errors.h"
#include "picture_file.h"
#include "places.h"
#include "texture_io.h"
#include "variations.h"

#include <pybind11/stl.h>

#include <string>
#include <tuple>
#include <vector>

namespace qxpy {
namespace {

// A plan with the texture it varies and the manifest's entries so far.
struct PlanObject {
  qxtex::VariationPlan plan;
  qxtex::TexturePtr base;
  // The name handed to the settings parser and to makeVariation as the origin: the plan's input,
  // or "texture" when that is empty.
  std::string origin;
  // Grows by one entry per call of variation, in the order of the calls and not of the indices:
  // asking for 2 and then 1 leaves them in that order.
  qxtex::Json entries = qxtex::Json::array();
};

// The place of a setting's key, checked against the texture.
qxtex::Place checkedPlace(const qxtex::Place &place, QX_Texture *texture, const std::string &key) {
  // Layers count from 0, so a texture with two layers takes index 0 and 1 and refuses 2.
  if (place.where == qxtex::Where::Layer && place.index >= QX_CountColorLayers(texture))
    throw py::key_error("'" + key + "': the texture has no layer " + std::to_string(place.index));
  // A light's place counts from 1 here, while the keys in the message count from 0; keep the two
  // apart when changing the range.
  if (place.where == qxtex::Where::Light && (place.index < 1 || place.index > qxtex::kLightCount))
    throw py::key_error("'" + key + "': the lights are lights[0] .. lights[2]");
  return place;
}

// One entry of settings: "NAME" (layer 0), "layers[N].NAME", "bump.NAME",
// "global.NAME", "lighting.NAME" or "lights[N].NAME", with its range.
qxtex::VariedSetting settingOf(QX_Texture *texture, const std::string &key, double low, double high,
                               const std::string &origin) {
  // The second argument is the place a bare name falls back to, which is how "NAME" comes to mean
  // layer 0.
  std::optional<qxtex::SettingKey> split = qxtex::splitSettingKey(key, {qxtex::Where::Layer, 0});
  if (!split)
    throw py::key_error("'" + key +
                        "' names no place; give layers[N], bump, global, lighting or lights[N]");
  const qxtex::Place place = checkedPlace(split->place, texture, key);
  qxtex::Assignment named;
  try {
    // The empty value after "=" is a dummy: the split is done to look the name up at this place
    // and learn its attribute. A name it refuses becomes a KeyError.
    named = qxtex::splitAssignment(split->name + "=", place, origin);
  } catch (const qxtex::ToolError &e) {
    throw py::key_error(e.what());
  }
  // A name stands either for one attribute or for several axes; for axes, the first one's form
  // decides for the whole name.
  const qxtex::Attr &attr = named.attr ? *named.attr : *named.axes.front();
  if (attr.perPin || attr.form == qxtex::Form::Text || attr.form == qxtex::Form::Point3 ||
      attr.form == qxtex::Form::Rgba)
    throw py::type_error("'" + key + "' is no number; variations draw numbers");
  return qxtex::variedSetting(split->name, place, low, high, origin);
}

// Fills the plan from plain arguments, checks it, and then copies the texture and resolves the
// settings against that copy. Bad sizes, formats and maps are thus refused before the texture is
// copied.
PlanObject makePlan(const TextureObject &texture, int count, uint64_t seed, int width, int height,
                    const std::string &format, const std::vector<std::string> &maps,
                    const std::vector<std::tuple<std::string, double, double>> &settings,
                    const std::string &input, bool alpha) {
  PlanObject out;
  out.origin = input.empty() ? "texture" : input;
  out.plan.input = input;
  out.plan.count = count;
  out.plan.firstSeed = seed;
  // Must come before the casts to int16_t below: 32768 does not fit and would turn into -32768.
  if (width < 1 || width > 32767 || height < 1 || height > 32767)
    throw py::value_error("the size " + std::to_string(width) + " x " + std::to_string(height) +
                          " is outside 1..32767 on a side");
  out.plan.width = static_cast<int16_t>(width);
  out.plan.height = static_cast<int16_t>(height);
  if (format == "png")
    out.plan.format = qxtex::PictureFormat::Png;
  else if (format == "bmp")
    out.plan.format = qxtex::PictureFormat::Bmp;
  else if (format == "exr")
    out.plan.format = qxtex::PictureFormat::Exr;
  else
    throw py::value_error("picture_format '" + format + "' is none of 'png', 'bmp' and 'exr'");
  out.plan.maps.alpha = alpha;
  for (const std::string &name : maps) {
    const int map = qxtex::mapOfName(name);
    if (map < 0)
      throw py::value_error("'" + name + "' is no map; the maps are " + qxtex::mapNames(true));
    // Skipped before the search for duplicates, so naming this map, even twice, is accepted and
    // adds nothing to the list.
    if (map == QXE_MAP_LIT) continue; // the picture itself
    for (int earlier : out.plan.maps.maps)
      if (earlier == map) throw py::value_error("maps: '" + name + "' is asked for twice");
    out.plan.maps.maps.push_back(map);
  }
  // Runs while the plan's settings are still empty; they are checked one by one in settingOf
  // further down.
  try {
    qxtex::checkPlan(out.plan);
  } catch (const qxtex::UsageError &e) {
    throw py::value_error(e.what());
  }
  // The plan works on its own copy, so closing the Python texture later does not disturb it. A
  // texture already closed raises ValueError here.
  out.base = copyTexture(texture.get());
  for (const auto &[key, low, high] : settings)
    qxtex::addSetting(out.plan.settings, settingOf(out.base.get(), key, low, high, out.origin));
  return out;
}

} // namespace

void bindVariations(py::module_ &m) {
  py::class_<PlanObject>(m, "_VariationPlan")
      .def(py::init(&makePlan), py::arg("texture"), py::arg("count"), py::arg("seed"),
           py::arg("width"), py::arg("height"), py::arg("format"), py::arg("maps"),
           py::arg("settings"), py::arg("input"), py::arg("alpha") = false)
      .def(
          "files", [](const PlanObject &p) { return qxtex::planFiles(p.plan); },
          "Every file the plan writes, the manifest first.")
      .def(
          "variation",
          [](PlanObject &p, int index) {
            // Indices run from 1 to count: with a count of 3, 0 and 4 raise IndexError.
            if (index < 1 || index > p.plan.count) throw py::index_error("no such variation");
            qxtex::Variation v = qxtex::makeVariation(p.plan, p.base.get(), index, p.origin);
            // The entry has to be made while v is whole, since its texture is moved out in the
            // return below.
            const qxtex::Json entry = qxtex::manifestEntry(p.plan, v);
            p.entries.push_back(entry);
            // The returned Python object takes over the drawn texture; its source is the plan's
            // input, which may be empty.
            return py::make_tuple(entry.dump(), TextureObject{std::move(v.texture), p.plan.input});
          },
          "Variation index (1..count): its manifest entry as JSON and its texture; the entry is "
          "kept for the manifest.")
      .def(
          "write_manifest",
          [](const PlanObject &p, const std::string &dir) {
            // Takes the entries gathered by variation, so call it after the last variation that
            // should be listed.
            qxtex::writeManifest(dir, qxtex::manifestText(p.plan, p.entries));
          },
          "Writes dir/manifest.json of the variations made so far, whole or not at all, as qxtex "
          "vary writes it.");
}

} // namespace qxpy
