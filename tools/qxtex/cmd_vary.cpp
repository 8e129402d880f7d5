// qxtex vary INPUT --count K -o DIR: K variations of one texture, as the
// variation planner makes them (variations.h), written one after another as
// texture files and pictures beside a manifest.json that lists what each one
// got. The same command gives the same bytes again.

#include "commands.h"
#include "errors.h"
#include "output_file.h"
#include "progress.h"
#include "set_targets.h"
#include "signals.h"
#include "texture_io.h"
#include "tile_option.h"
#include "value_checks.h"
#include "variations.h"
#include "warnings.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qxtex {
namespace {

// Writes a numbered series of variations of one texture into a directory, with a manifest at the
// end. runVary fills a VariationPlan and checks it, loads the texture once, and refuses to
// overwrite existing files before it touches the directory. The loop then makes each variation
// from the same loaded texture, saves it, draws it and collects its manifest entry. Because the
// old manifest is removed first and the new one written last, a run that stops midway leaves
// finished variations but no manifest.
struct VaryOptions {
  std::string input, dir, size = "512x512", format = "png";
  std::optional<std::string> seed;
  int count = 0, threads = 0;
  PlaceOptions place;
  std::vector<std::string> sets;
  bool force = false, quiet = false, tile = false;
  std::string maps;
  std::optional<double> normalStrength;
  std::optional<std::string> normalConvention;
  bool alpha = false;
  SharedOptions shared;
};

// lstat does not follow links, so a symbolic link whose target is gone still counts as an existing
// file and is not written through without --force.
bool exists(const std::string &path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// Makes dir and the folders above it that are missing.
void makeFolder(const std::string &dir) {
  // Works from the innermost folder outwards: for a/b/c with nothing there, the calls go down to
  // a, and then a, a/b and a/b/c are made on the way back. A folder that exists ends the descent.
  struct stat info;
  if (stat(dir.c_str(), &info) == 0) {
    if (!S_ISDIR(info.st_mode)) fail(dir, "is not a directory");
    return;
  }
  size_t slash = dir.find_last_of('/');
  // A slash at position 0 is the root, which needs no making; cutting there would pass on an empty
  // path.
  if (slash != std::string::npos && slash > 0) makeFolder(dir.substr(0, slash));
  // EEXIST is no error, since another process may have made the folder after the stat above. It
  // also arises for a//b, where "a/" is tried after "a" has been made.
  if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST)
    fail(dir, std::string("cannot make the directory: ") + std::strerror(errno));
}

void runVary(const VaryOptions &o) {
  VariationPlan plan;
  plan.input = o.input;
  plan.count = o.count;
  // This is where the default of 1 really comes from; the text given to the parser for --seed is
  // just shown in the help, so the two must be changed together.
  plan.firstSeed = o.seed ? parseSeed(*o.seed, "--seed") : 1;
  checkPlan(plan); // the count and the seeds before anything else
  RenderRequest request;
  parseSize(o.size, &request.width, &request.height);
  plan.width = request.width;
  plan.height = request.height;
  if (o.threads < 0) throw UsageError("--threads: must be 0 (every core) or more");
  request.threads = o.threads;
  setNormalOptions(request, o.normalStrength, o.normalConvention);
  request.pictures = o.shared.strict ? PictureCheck::Strict : PictureCheck::Warn;
  // An empty format is refused here because the output is a directory and offers no file extension
  // to take the format from.
  if (o.format.empty()) throw UsageError("--format: give png, bmp or exr");
  plan.format = pictureFormat("", o.format);
  plan.maps = parseMaps(o.maps, o.alpha);
  // The second check sees the plan with its size, format and maps, which were still unset at the
  // first one.
  checkPlan(plan);
  // Adds up the place options that were given. A place has no effect without --set, so a non-zero
  // sum without settings is an error.
  int chosen = o.place.layer.has_value() + o.place.light.has_value() + o.place.bump +
               o.place.global + o.place.lighting;
  if (chosen && o.sets.empty())
    throw UsageError("a place (--layer N, --bump, ...) says where --set draws; give --set too");
  if (o.dir.empty() || o.dir == "-") throw UsageError("-o: give the directory to write into");

  TexturePtr texture = loadInput(o.input, o.shared);
  std::string origin = inputName(o.input);
  // Each variation is drawn in the loaded texture's normal-map style (a
  // recipe's), unless the options give one.
  if (!request.normalStrength) request.normalStrength = QXE_GetNormalMapStrength(texture.get());
  if (!request.normalConvention)
    request.normalConvention = QXE_GetNormalMapConvention(texture.get());
  // The place is resolved just when there are settings to apply to it, and the same place serves
  // all of them.
  if (!o.sets.empty()) {
    const Place place = placeOf(o.place, texture.get(), origin);
    for (const std::string &text : o.sets)
      addSetting(plan.settings, parseVariedSetting(text, place, origin));
  }

  // Files of an earlier run are replaced only when asked to.
  std::string dir = o.dir;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  // The names of the whole plan are tested before the folder is made or the first file written, so
  // a clash with the last variation does not leave half a series behind.
  if (!o.force)
    for (const std::string &name : planFiles(plan))
      if (exists(dir + "/" + name))
        fail(dir + "/" + name,
             "exists already; give --force to replace the files of an earlier run");
  makeFolder(dir);
  // A manifest left from an earlier run would stand for this one while it is
  // being written: it goes first, and the new one comes last.
  removeManifest(dir);

  installInterruptHandler();
  Json entries = Json::array();
  for (int i = 1; i <= o.count; ++i) {
    // Between two variations no drawing is running to notice an interrupt, so it is looked for
    // here before the next one is begun.
    checkInterrupt();
    Variation variation = makeVariation(plan, texture.get(), i, origin);
    const VariationFiles &files = variation.files;
    std::string texturePath = dir + "/" + files.texture;
    std::string picturePath = dir + "/" + files.picture;
    warnDoubts(doubtfulValues(variation.texture.get()), texturePath, o.shared);
    // Saved before applyTile gets the texture, so the .nxo file holds the variation as planned,
    // and what tiling changes shows in the picture alone.
    saveOutput(variation.texture.get(), texturePath, Format::Nxo);
    // The loaded texture is asked for its tile, not the variation, so the answer is the same for
    // the whole series.
    if (o.tile || QXE_GetPeriodicTile(texture.get()))
      applyTile(variation.texture.get(), request.width, request.height, o.shared, origin, false,
                i == 1);
    ProgressBar bar(files.picture + " (" + std::to_string(i) + "/" + std::to_string(o.count) + ")",
                    ProgressBar::wanted(o.quiet));
    drawPicture(variation.texture.get(), request, picturePath, plan.format,
                defaultDepth(plan.format), drawingHooks(bar), texturePath, plan.maps);
    bar.finish();
    entries.push_back(manifestEntry(plan, variation));
  }
  // Catches an interrupt that came after the last check in the loop, before a manifest could
  // declare the series complete.
  checkInterrupt();
  writeManifest(dir, manifestText(plan, entries));
}

} // namespace

void addVaryCommand(CLI::App &app) {
  auto o = std::make_shared<VaryOptions>();
  CLI::App *cmd = app.add_subcommand(
      "vary", "Write variations of a texture: texture files, pictures and a manifest");
  cmd->add_option("INPUT", o->input, "texture file, recipe, preset:NAME or - (standard input)")
      ->required();
  cmd->add_option("--count", o->count, "how many variations to write (1 to 1000000)")->required();
  // The option is an optional string, which has no default to show by itself, so the help text is
  // given one by hand.
  cmd->add_option("--seed", o->seed, "the seed of the first variation; the next get S+1, S+2, ...")
      ->default_str("1");
  cmd->add_option("--set", o->sets,
                  "NAME=LOW..HIGH: draw the attribute in LOW..HIGH for each variation (the place "
                  "as for 'qxtex set')");
  addPlaceOptions(cmd, o->place, "draw");
  cmd->add_option("-o,--output", o->dir, "directory to write into (made when missing)")->required();
  cmd->add_option("--size", o->size, "picture size WIDTHxHEIGHT, or one number for a square")
      ->capture_default_str();
  cmd->add_option("--format", o->format, "png, bmp or exr (half floats)")->capture_default_str();
  cmd->add_option("--threads", o->threads, "draw on N threads (default 0: one per core)")
      ->capture_default_str();
  cmd->add_option("--maps", o->maps,
                  "also write material maps beside each picture, e.g. albedo,normal,height,alpha");
  cmd->add_option("--normal-strength", o->normalStrength,
                  "scale the normal map's slopes and the height map's relief by this factor, "
                  "above 0 and at most 32 (default 1, or the recipe's \"normalStrength\")");
  cmd->add_option("--normal-convention", o->normalConvention,
                  "opengl (green up, default) or directx (green down) normal map");
  cmd->add_flag("--alpha", o->alpha, "write each picture with an alpha channel");
  addTileOption(cmd, o->tile);
  cmd->add_flag("--force", o->force, "replace the files of an earlier run in the directory");
  cmd->add_flag("-q,--quiet", o->quiet, "no progress bar");
  addSharedOptions(cmd, o->shared);
  // The options are handed over by reference; the captured pointer owns them for as long as the
  // callback exists.
  cmd->callback([o] { runVary(*o); });
}

} // namespace qxtex
