// qxtex vary INPUT --count K -o DIR: K variations of one texture, each moved
// by its own seed (seeds.h) and with the settings of --set drawn from that
// seed, written as texture files and pictures beside a manifest.json that
// lists what each one got. The same command gives the same bytes again.

#include "attr_catalog.h"
#include "commands.h"
#include "draw_picture.h"
#include "errors.h"
#include "handles.h"
#include "recipe.h"
#include "seeds.h"
#include "set_targets.h"
#include "signals.h"
#include "text.h"
#include "texture_io.h"
#include "value_checks.h"
#include "values.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qxtex {
namespace {

// The help text of --count spells this number out too, so the two have to change together.
constexpr int kMaxCount = 1000000;

struct VaryOptions {
  std::string input, dir, size = "512x512", format = "png";
  // Kept as text so that parseSeed can take the full unsigned 64-bit range; when empty, runVary
  // starts from seed 1.
  std::optional<std::string> seed;
  int count = 0, threads = 0;
  PlaceOptions place;
  std::vector<std::string> sets;
  bool force = false, quiet = false;
  std::string maps;
  bool alpha = false;
  SharedOptions shared;
};

// One --set NAME=LOW..HIGH: the attribute (or the three of an axis group,
// each drawn apart) and its range, whole numbers for whole-number attributes.
struct Range {
  // name is the key under which the drawn value appears in the manifest, and context is the prefix
  // of error messages about this range.
  std::string text, name, context;
  std::vector<const Attr *> attrs;
  bool whole = false;
  // Both ends are held as double even for whole-number attributes; an int16_t fits in a double
  // exactly, so nothing is lost on the way back.
  double low = 0, high = 0;
};

// Called just for the forms that parseRange refuses, which is why the default can say colour: Rgba
// is the one left. A further refused form needs its own case here.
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

// Reads one end of a range. The value must hold an int16_t or a double, since std::get throws for
// anything else; parseRange therefore turns away text, point and colour attributes before calling
// this. Infinity and NaN are refused because they would spoil the comparison of the ends and the
// arithmetic of the draw.
double endValue(const Attr &attr, const std::string &text, const std::string &context) {
  Value v = parseValueText(attr, trim(text), context);
  if (auto *whole = std::get_if<int16_t>(&v)) return *whole;
  double d = std::get<double>(v);
  if (!std::isfinite(d)) fail(context, "'" + trim(text) + "' is not a finite number");
  return d;
}

Range parseRange(const std::string &text, const Place &place, const std::string &origin) {
  Assignment a = splitAssignment(text, place, origin);
  // context stays empty here and is filled in by the next statement. An axis group goes under its
  // common stem instead of the name of one axis.
  Range r{text, a.attr ? a.attr->name : axisStem(a.axes[0]->name), "", {}, false, 0, 0};
  r.context = origin + ": " + describe(place) + ": " + a.name;
  if (a.attr)
    r.attrs = {a.attr};
  else
    r.attrs = a.axes;
  // The first attribute speaks for the whole group: its form decides what is refused, how the ends
  // are parsed and whether the draw is in whole numbers.
  const Attr &attr = *r.attrs[0];
  if (attr.perPin) fail(r.context, "'" + attr.name + "' belongs to a pin; vary draws no pins");
  if (attr.form == Form::Text || attr.form == Form::Point3 || attr.form == Form::Rgba)
    fail(r.context, "'" + attr.name + "' holds " + formOf(attr.form) + "; vary draws numbers");
  // The first pair of dots splits the text, so 0.5..1.5 gives 0.5 and 1.5, and 1...5 gives 1 and
  // .5.
  size_t dots = a.value.find("..");
  if (dots == std::string::npos) fail(r.context, "'" + a.value + "' is not a range LOW..HIGH");
  r.whole = attr.form != Form::Double;
  r.low = endValue(attr, a.value.substr(0, dots), r.context);
  r.high = endValue(attr, a.value.substr(dots + 2), r.context);
  // Equal ends pass: 3..3 sets 3 in each variation.
  if (r.low > r.high) fail(r.context, "the range '" + a.value + "' is empty: LOW is above HIGH");
  // Two finite ends can still lie too far apart for a double: -1e308..1e308 has a width that
  // overflows to infinity, and drawValue multiplies by that width.
  if (!std::isfinite(r.high - r.low)) fail(r.context, "the range '" + a.value + "' is too wide");
  return r;
}

// The value drawn for one attribute of the range.
Value drawValue(const Range &r, SeedStream &stream) {
  if (r.whole) {
    // Both ends can be drawn, hence the + 1. For -2..3 the span is 6, and a draw of 5 gives -2 + 5
    // = 3. The sum is made in 64 bits and narrowed last; it fits because both ends came from
    // int16_t values.
    auto span = static_cast<uint64_t>(r.high - r.low) + 1;
    return static_cast<int16_t>(static_cast<int64_t>(r.low) +
                                static_cast<int64_t>(stream.below(span)));
  }
  double v = r.low + (r.high - r.low) * stream.unit();
  // Rounding in the sum can land just above high, so the result is held to the range.
  return v > r.high ? r.high : v;
}

Json valueJson(const Value &v) {
  if (auto *whole = std::get_if<int16_t>(&v)) return *whole;
  return std::get<double>(v);
}

// "variation-0001"; more digits from 10000 on.
std::string variationName(int index) {
  char name[32];
  std::snprintf(name, sizeof name, "variation-%04d", index);
  return name;
}

// Gives the place as the manifest writes it. A light's index counts from 1 in Place but from 0 in
// the name, so index 1 becomes lights[0]; a layer's index is used unchanged.
std::string placeName(const Place &place) {
  switch (place.where) {
  case Where::Layer:
    return "layers[" + std::to_string(place.index) + "]";
  case Where::Light:
    return "lights[" + std::to_string(place.index - 1) + "]";
  default:
    return whereName(place.where);
  }
}

// lstat looks at the name itself without following a link, so a symbolic link whose target is gone
// still counts as existing.
bool exists(const std::string &path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// Makes dir and the folders above it that are missing.
void makeFolder(const std::string &dir) {
  struct stat info;
  // stat follows links, so a link to a directory is accepted as the folder.
  if (stat(dir.c_str(), &info) == 0) {
    if (!S_ISDIR(info.st_mode)) fail(dir, "is not a directory");
    return;
  }
  // Parents are made first: for a/b/c the calls go down to a, then make a, a/b and a/b/c on the
  // way back. The test slash > 0 ends the recursion below the root for a path such as /out.
  size_t slash = dir.find_last_of('/');
  if (slash != std::string::npos && slash > 0) makeFolder(dir.substr(0, slash));
  // EEXIST is passed over because another process may have made the folder since the stat above.
  if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST)
    fail(dir, std::string("cannot make the directory: ") + std::strerror(errno));
}

// A copy of texture through its data block, with the folder its pictures are
// taken from.
TexturePtr copyTexture(QX_Texture *texture, const std::string &origin) {
  // The first call asks for the size alone. In the second, filled goes in as the size of the
  // buffer, and it is then passed on as the length of the block to read back.
  int32_t size = QX_GetDataBlockSize(texture, 0, nullptr);
  if (size <= 0) fail(origin, "out of memory for a copy of the texture");
  std::vector<char> block(static_cast<size_t>(size));
  int32_t filled = size;
  if (QX_Texture2DataBlock(texture, block.data(), &filled, 0, nullptr) != 0)
    fail(origin, "out of memory for a copy of the texture");
  TexturePtr copy(QX_DataBlock2Texture(block.data(), filled, 0, nullptr));
  if (!copy) fail(origin, "out of memory for a copy of the texture");
  // The folder is carried over by a separate call after the copy is made; a null or empty one is
  // left unset.
  if (const char *folder = QXE_GetPictureFolder(texture); folder && *folder)
    if (QXE_SetPictureFolder(copy.get(), folder) != QX_OK)
      fail(origin, "out of memory for a copy of the texture");
  return copy;
}

// Works in stages so that mistakes show up early: options are checked before the input is loaded,
// ranges and file names before the directory is touched. Then each variation is copied, changed,
// saved and drawn in turn, and the manifest is written at the end.
void runVary(const VaryOptions &o) {
  if (o.count < 1 || o.count > kMaxCount)
    throw UsageError("--count: must be from 1 to " + std::to_string(kMaxCount));
  uint64_t first = o.seed ? parseSeed(*o.seed, "--seed") : 1;
  // Written as a subtraction so that the test itself cannot overflow. With --count 3 the highest
  // first seed is 18446744073709551613, whose third seed is exactly the limit. The count was
  // checked to be at least 1 above, so count - 1 is not negative.
  if (first > UINT64_MAX - static_cast<uint64_t>(o.count - 1))
    throw UsageError("--seed: the seeds of the variations go beyond 18446744073709551615");
  RenderRequest request;
  parseSize(o.size, &request.width, &request.height);
  if (o.threads < 0) throw UsageError("--threads: must be 0 (every core) or more");
  request.threads = o.threads;
  request.pictures = o.shared.strict ? PictureCheck::Strict : PictureCheck::Warn;
  PictureFormat format;
  if (o.format == "png")
    format = PictureFormat::Png;
  else if (o.format == "bmp")
    format = PictureFormat::Bmp;
  else
    throw UsageError("--format: '" + o.format + "' is not png or bmp");
  const char *pictureExt = format == PictureFormat::Png ? ".png" : ".bmp";
  const PictureMaps maps = parseMaps(o.maps, o.alpha);
  if ((maps.alpha || !maps.maps.empty()) && format == PictureFormat::Bmp)
    throw UsageError("a BMP picture holds only the lit colour; write maps and alpha as PNG");
  // Adds up yes-or-no values; any non-zero sum means that some place was given.
  int chosen = o.place.layer.has_value() + o.place.light.has_value() + o.place.bump +
               o.place.global + o.place.lighting;
  if (chosen && o.sets.empty())
    throw UsageError("a place (--layer N, --bump, ...) says where --set draws; give --set too");
  if (o.dir.empty() || o.dir == "-") throw UsageError("-o: give the directory to write into");

  TexturePtr texture = loadInput(o.input, o.shared);
  std::string origin = inputName(o.input);
  // Stays empty without --set. The loop below dereferences it just while going through ranges,
  // which is empty in that case too.
  std::optional<Place> place;
  std::vector<Range> ranges;
  if (!o.sets.empty()) {
    place = placeOf(o.place, texture.get(), origin);
    for (const std::string &text : o.sets) {
      ranges.push_back(parseRange(text, *place, origin));
      // Compares the newest range with those before it, the bound j + 1 leaving out the range
      // itself. Ids are compared, not names, so an axis group and one of its own axes also clash.
      // Otherwise the later draw would overwrite the earlier one and the manifest would list a
      // value the texture does not hold.
      for (size_t j = 0; j + 1 < ranges.size(); ++j)
        for (const Attr *earlier : ranges[j].attrs)
          for (const Attr *attr : ranges.back().attrs)
            if (earlier->id == attr->id)
              fail(ranges.back().context, "'" + attr->name + "' is drawn by an earlier --set");
    }
  }

  // Files of an earlier run are replaced only when asked to.
  std::string dir = o.dir;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  std::string manifestPath = dir + "/manifest.json";
  if (!o.force) {
    // The whole list is tested before anything is written, so a clash at the last variation leaves
    // the directory as it was. Two variations with one map give 1 + 2 * 3 = 7 names. A new kind of
    // output file has to be added here as well.
    std::vector<std::string> names = {manifestPath};
    for (int i = 1; i <= o.count; ++i) {
      names.push_back(dir + "/" + variationName(i) + ".nxo");
      names.push_back(dir + "/" + variationName(i) + pictureExt);
      for (int m : maps.maps)
        names.push_back(mapPath(dir + "/" + variationName(i) + pictureExt, m));
    }
    for (const std::string &name : names)
      if (exists(name))
        fail(name, "exists already; give --force to replace the files of an earlier run");
  }
  makeFolder(dir);
  // A manifest left from an earlier run would stand for this one while it is
  // being written: it goes first, and the new one comes last.
  if (unlink(manifestPath.c_str()) != 0 && errno != ENOENT)
    fail(manifestPath, std::string("cannot remove: ") + std::strerror(errno));

  installInterruptHandler();
  Json entries = Json::array();
  for (int i = 1; i <= o.count; ++i) {
    checkInterrupt();
    // Seed and index run together: from --seed 10 the third variation gets 12. The check on first
    // above keeps this sum from wrapping.
    uint64_t seed = first + static_cast<uint64_t>(i - 1);
    std::string name = variationName(i);
    // Starts again from the loaded texture, so changes do not pile up from one variation to the
    // next.
    TexturePtr variant = copyTexture(texture.get(), origin);
    Json settings = Json::object();
    for (size_t j = 0; j < ranges.size(); ++j) {
      // The stream depends on the seed and on the position of the --set. Adding a --set at the end
      // leaves the earlier draws as they were, while swapping two changes them. The axes of a
      // group take successive values from one stream.
      SeedStream stream(seed, kSettingPurpose + j);
      Json drawn = Json::array();
      for (const Attr *attr : ranges[j].attrs) {
        Value value = drawValue(ranges[j], stream);
        writeAttr(variant.get(), *place, *attr, value, ranges[j].context);
        drawn.push_back(valueJson(value));
      }
      // A single attribute is listed as a plain number, an axis group as an array of three.
      settings[ranges[j].name] = drawn.size() == 1 ? drawn[0] : drawn;
    }
    if (applySeed(variant.get(), seed) != QX_OK)
      fail(origin, "the seed cannot be applied to the texture");
    std::string texturePath = dir + "/" + name + ".nxo";
    std::string picturePath = dir + "/" + name + pictureExt;
    // Judged once the draws and the seed are both in, so the warnings concern the texture that is
    // saved next.
    warnDoubts(doubtfulValues(variant.get()), texturePath, o.shared);
    saveOutput(variant.get(), texturePath, Format::Nxo);
    ProgressBar bar(name + pictureExt + " (" + std::to_string(i) + "/" + std::to_string(o.count) +
                        ")",
                    ProgressBar::wanted(o.quiet));
    drawPicture(variant.get(), request, picturePath, format, 8, bar, texturePath, maps);
    bar.finish();
    // File names are given without the directory, so the manifest stays right when the directory
    // is moved.
    Json entry = {{"index", i},
                  {"seed", seed},
                  {"settings", settings},
                  {"texture", name + ".nxo"},
                  {"picture", name + pictureExt}};
    if (!maps.maps.empty()) {
      Json files = Json::object();
      for (int m : maps.maps) files[mapName(m)] = mapPath(name + pictureExt, m);
      entry["maps"] = files;
    }
    entries.push_back(entry);
  }
  // A run that ends here leaves no manifest, the old one having been removed, so its absence marks
  // an unfinished set.
  checkInterrupt();

  // Records the values in effect, not the text typed: seed is 1 when --seed was absent, and size
  // comes from the parsed width and height.
  Json inputs = {{"input", o.input},
                 {"count", o.count},
                 {"seed", first},
                 {"size", std::to_string(request.width) + "x" + std::to_string(request.height)},
                 {"format", o.format}};
  if (place) inputs["place"] = placeName(*place);
  Json sets = Json::array();
  for (const Range &r : ranges) {
    Json one = {{"name", r.name}, {"low", r.low}, {"high", r.high}};
    // Replaces the doubles so that the ends of a whole-number range are listed as integers, like
    // the values drawn from it.
    if (r.whole) one = {{"name", r.name}, {"low", int(r.low)}, {"high", int(r.high)}};
    sets.push_back(one);
  }
  inputs["set"] = sets;
  Json manifest = {{"inputs", inputs}, {"variations", entries}};
  writeOutput(manifestPath, manifest.dump(2) + "\n");
}

} // namespace

void addVaryCommand(CLI::App &app) {
  auto o = std::make_shared<VaryOptions>();
  CLI::App *cmd = app.add_subcommand(
      "vary", "Write variations of a texture: texture files, pictures and a manifest");
  cmd->add_option("INPUT", o->input, "texture file, recipe, preset:NAME or - (standard input)")
      ->required();
  cmd->add_option("--count", o->count, "how many variations to write (1 to 1000000)")->required();
  // default_str affects just the help text; the 1 that is really used is set in runVary.
  cmd->add_option("--seed", o->seed, "the seed of the first variation; the next get S+1, S+2, ...")
      ->default_str("1");
  cmd->add_option("--set", o->sets,
                  "NAME=LOW..HIGH: draw the attribute in LOW..HIGH for each variation (the place "
                  "as for 'qxtex set')");
  addPlaceOptions(cmd, o->place, "draw");
  cmd->add_option("-o,--output", o->dir, "directory to write into (made when missing)")->required();
  cmd->add_option("--size", o->size, "picture size WIDTHxHEIGHT, or one number for a square")
      ->capture_default_str();
  cmd->add_option("--format", o->format, "png or bmp")->capture_default_str();
  cmd->add_option("--threads", o->threads, "draw on N threads (default 0: one per core)")
      ->capture_default_str();
  cmd->add_option("--maps", o->maps,
                  "also write material maps beside each picture, e.g. albedo,normal,height,alpha");
  cmd->add_flag("--alpha", o->alpha, "write each picture with an alpha channel");
  cmd->add_flag("--force", o->force, "replace the files of an earlier run in the directory");
  cmd->add_flag("-q,--quiet", o->quiet, "no progress bar");
  addSharedOptions(cmd, o->shared);
  cmd->callback([o] { runVary(*o); });
}

} // namespace qxtex
