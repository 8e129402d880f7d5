// The one planner of variations: K variations of one texture, each moved by
// its own seed (seeds.h) and with the settings asked for drawn from that
// seed, named variation-0001 ... with their texture file, their picture and
// its maps, and the manifest that lists what each one got. qxtex vary writes
// them one after another; the Python package spreads their drawing over a
// machine or a cluster. The same plan gives the same variations and the same
// manifest, byte for byte, wherever it is carried out.
#pragma once

#include "attr_catalog.h"
#include "draw_picture.h"
#include "handles.h"
#include "json_text.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qxtex {

constexpr int kMaxVariations = 1000000;

// One setting drawn for each variation: an attribute (or the three of an
// axis group, each drawn apart) of a place, in LOW..HIGH, whole numbers for
// whole-number attributes.
struct VariedSetting {
  Place place;
  std::string name;    // the attribute's name, or the axis group's stem
  std::string context; // how messages name it
  std::vector<const Attr *> attrs;
  bool whole = false;
  double low = 0, high = 0;
};

// "NAME=LOW..HIGH" at place (the ends as qxtex set takes values); throws a
// ToolError naming origin.
VariedSetting parseVariedSetting(const std::string &text, const Place &place,
                                 const std::string &origin);
// NAME at place in low..high; the ends of a whole-number attribute must be
// whole numbers. Throws a ToolError naming origin.
VariedSetting variedSetting(const std::string &name, const Place &place, double low, double high,
                            const std::string &origin);

// Adds setting to settings; refuses an attribute that an earlier setting
// draws, with a ToolError.
void addSetting(std::vector<VariedSetting> &settings, const VariedSetting &setting);

struct VariationPlan {
  std::string input; // how the manifest names the texture varied
  int count = 0;
  uint64_t firstSeed = 1;
  int16_t width = 512, height = 512;
  PictureFormat format = PictureFormat::Png; // PNG, BMP or EXR (half floats)
  PictureMaps maps;
  std::vector<VariedSetting> settings;
};

// Refuses a plan that cannot be carried out: a count outside
// 1..kMaxVariations, seeds beyond 2^64 - 1, maps or alpha in a BMP, an
// attribute drawn twice. Throws a UsageError.
void checkPlan(const VariationPlan &plan);

// The files of variation index (1..count) of the plan, named inside the
// plan's folder.
struct VariationFiles {
  std::string name;              // "variation-0001"; more digits from 10000 on
  std::string texture;           // "variation-0001.nxo"
  std::string picture;           // "variation-0001.png"
  std::vector<std::string> maps; // beside the picture, in plan.maps order
};
VariationFiles variationFiles(const VariationPlan &plan, int index);
// Every file the plan writes, the manifest first.
std::vector<std::string> planFiles(const VariationPlan &plan);
constexpr const char *kManifestFile = "manifest.json";

struct Variation {
  int index = 0;
  uint64_t seed = 0;
  VariationFiles files;
  Json settings;      // what was drawn, by the settings' keys
  TexturePtr texture; // the variation, seed applied
};

// Variation index of the plan, drawn from base (which is not changed); its
// texture takes its pictures from base's folder. Throws a ToolError naming
// origin.
Variation makeVariation(const VariationPlan &plan, QX_Texture *base, int index,
                        const std::string &origin);

// The manifest's entry of a variation, and the manifest of the plan with the
// entries of its variations in order.
Json manifestEntry(const VariationPlan &plan, const Variation &variation);
std::string manifestText(const VariationPlan &plan, const Json &entries);

// The manifest of a run in a folder is written whole or not at all: the one
// of an earlier run goes before the run writes anything (while the files are
// being written no manifest stands for them), and the new one comes last,
// into a temporary beside it that is renamed over manifest.json once
// complete (output_file.h). qxtex vary and the Python package's batches
// write their manifests here. Both throw a ToolError naming the file.
void removeManifest(const std::string &dir);
void writeManifest(const std::string &dir, const std::string &text);

} // namespace qxtex
