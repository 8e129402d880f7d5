// qxtex render INPUT -o OUT.png: draws a texture through the library and
// writes the picture as PNG, BMP or EXR.

#include "commands.h"
#include "draw_picture.h"
#include "errors.h"
#include "output_file.h"
#include "picture_file.h"
#include "progress.h"
#include "signals.h"
#include "text.h"
#include "texture_io.h"
#include "tile_option.h"
#include "warnings.h"

#include <cstdio>
#include <memory>
#include <optional>

namespace qxtex {
namespace {

// Draws one texture into one picture file, with optional map files beside it, and supplies the
// size and seed parsers that other commands use too. runRender turns the options into a
// RenderRequest, a format, a depth and a set of maps, and rejects combinations that cannot be
// drawn before it loads the input. The loaded texture is then tiled if asked, and drawPicture does
// the drawing and the writing in one call. One check, on --verbose, has to wait until the texture
// is known.
struct RenderOptions {
  std::string input, output, size = "512x512", format;
  int step = 1, threads = 0;
  std::optional<int> depth;  // bits per channel; by default the format's
  std::optional<int> strips; // rows of each strip, when drawn in strips
  std::optional<std::string> seed;
  std::string maps; // albedo,normal,...
  std::optional<double> normalStrength;
  std::optional<std::string> normalConvention;
  bool alpha = false;
  // Tells an explicit --threads 0 from the default 0, because with --strips even the explicit 0 is
  // refused.
  bool threadsGiven = false;
  bool quiet = false, timing = false;
  bool tile = false, verbose = false;
  SharedOptions shared;
};

// The part after the last slash, as a label for the progress bar: out/rock.png gives rock.png. A
// path without a slash, such as "-", comes back whole.
std::string baseName(const std::string &path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void runRender(const RenderOptions &o) {
  RenderRequest request;
  parseSize(o.size, &request.width, &request.height);
  if (o.step < 1 || o.step > 32767) throw UsageError("--step: must be from 1 to 32767");
  if (o.strips && (*o.strips < 1 || *o.strips > 32767))
    throw UsageError("--strips: must be from 1 to 32767 rows");
  if (o.strips && o.step != 1)
    throw UsageError("--step and --strips cannot be combined: strips are drawn at every pixel");
  if (o.threads < 0) throw UsageError("--threads: must be 0 (every core) or more");
  if (o.strips && o.threadsGiven)
    throw UsageError("--threads and --strips cannot be combined: strips are drawn on one thread");
  if (o.depth && *o.depth != 8 && *o.depth != 16 && *o.depth != 32)
    throw UsageError("--depth: must be 8, 16 or 32");
  // The range checks above make this narrowing, and the one for the strip rows, lossless.
  request.step = static_cast<int16_t>(o.step);
  setNormalOptions(request, o.normalStrength, o.normalConvention);
  // Zero stands for "not in strips"; it cannot clash with a given value, which is at least 1.
  request.stripRows = static_cast<int16_t>(o.strips.value_or(0));
  request.threads = o.threads;
  request.pictures = o.shared.strict ? PictureCheck::Strict : PictureCheck::Warn;
  PictureFormat format = pictureFormat(o.output, o.format);
  // The depth depends on the format, so the format is settled first. From here on depth has a
  // value even when --depth is absent, and the checks below judge the default in the same way as a
  // given one.
  const int depth = o.depth.value_or(defaultDepth(format));
  const std::string bits = "--depth " + std::to_string(depth) + ": ";
  if (format == PictureFormat::Bmp && depth != 8)
    throw UsageError(bits + "a BMP picture has 8 bits per channel");
  if (format == PictureFormat::Png && depth == 32)
    throw UsageError(bits + "a PNG picture has 8 or 16 bits per channel; 32 is for EXR (float)");
  if (format == PictureFormat::Exr && depth == 8)
    throw UsageError(bits + "an EXR picture has 16 (half) or 32 (float) bits per channel");
  // Tested before the general depth check: an EXR depth is 16 or 32 by now, so the next check
  // would also refuse it, but with a message about a --depth the user may never have given.
  if (format == PictureFormat::Exr && o.strips)
    throw UsageError("an EXR picture and --strips cannot be combined: strips are drawn in 8 bits");
  if (depth != 8 && o.strips)
    throw UsageError("--depth " + std::to_string(depth) +
                     " and --strips cannot be combined: strips are drawn in 8 bits");

  // An empty --maps without --alpha must pass the next two checks, so they ask for the alpha flag
  // or at least one map.
  const PictureMaps maps = parseMaps(o.maps, o.alpha);
  if ((maps.alpha || !maps.maps.empty()) && o.strips)
    throw UsageError("--maps and --alpha cannot be combined with --strips: strips are drawn "
                     "without maps");
  if ((maps.alpha || !maps.maps.empty()) && format == PictureFormat::Bmp)
    throw UsageError("a BMP picture holds only the lit colour; write maps and alpha as PNG or EXR");
  refuseOutputOverInput(o.input, o.output);
  // Maps go into files beside the picture with names derived from it, and one of those could be
  // the input even when the picture itself is not.
  for (int m : maps.maps) refuseOutputOverInput(o.input, mapPath(o.output, m));
  std::optional<uint64_t> seed;
  if (o.seed) seed = parseSeed(*o.seed, "--seed");
  TexturePtr texture = loadInput(o.input, o.shared, seed);
  // Either the option or the texture itself can ask for tiling. That is why the --verbose check
  // comes after loading: with a texture that carries a tile, --verbose is valid without --tile.
  const bool tile = o.tile || QXE_GetPeriodicTile(texture.get());
  if (o.verbose && !tile) throw UsageError("--verbose tells what --tile rounds; give --tile too");
  if (tile)
    applyTile(texture.get(), request.width, request.height, o.shared,
              o.input.starts_with("preset:") ? o.input : inputName(o.input), o.verbose);
  installInterruptHandler();
  ProgressBar bar(baseName(o.output), ProgressBar::wanted(o.quiet));
  PictureTimes times = drawPicture(texture.get(), request, o.output, format, depth,
                                   drawingHooks(bar), o.input, maps);
  bar.complete();
  if (o.timing) {
    // The total includes the writing, so the drawing time is the difference. A total of 2.0 s with
    // 0.5 s of writing is reported as 1.500 s drawn and 25.0% writing.
    double draw = times.total - times.writing;
    std::fprintf(stderr, "qxtex: %dx%d drawn in %.3f s, picture written in %.3f s (%.1f%%)\n",
                 request.width, request.height, draw, times.writing,
                 times.total > 0 ? 100.0 * times.writing / times.total : 0.0);
  }
}

} // namespace

void addRenderCommand(CLI::App &app) {
  auto o = std::make_shared<RenderOptions>();
  CLI::App *cmd = app.add_subcommand("render", "Draw a texture and write it as PNG, BMP or EXR");
  cmd->add_option("INPUT", o->input, "texture file, recipe, preset:NAME or - (standard input)")
      ->required();
  cmd->add_option("-o,--output", o->output,
                  "picture to write (.png, .bmp or .exr; - for standard output)")
      ->required();
  cmd->add_option("--size", o->size, "picture size WIDTHxHEIGHT, or one number for a square")
      ->capture_default_str();
  cmd->add_option("--step", o->step, "draw every N-th pixel of every N-th row (a quick preview)")
      ->capture_default_str();
  cmd->add_option("--strips", o->strips, "draw in strips of ROWS rows");
  // The each() hook runs when a value is parsed from the command line, which is how threadsGiven
  // learns that the option was used at all.
  cmd->add_option("--threads", o->threads, "draw on N threads (default 0: one per core)")
      ->capture_default_str()
      ->each([o](const std::string &) { o->threadsGiven = true; });
  cmd->add_option("--depth", o->depth,
                  "bits per channel: PNG 8 (default) or 16; BMP 8; EXR 16 (half, default) or 32 "
                  "(float)");
  cmd->add_option("--format", o->format, "png, bmp or exr (default: from the output's extension)");
  cmd->add_option("--seed", o->seed,
                  "draw the texture moved by seed N (0: as it is; replaces a recipe's \"seed\")");
  cmd->add_option("--maps", o->maps,
                  "also write material maps beside the picture, e.g. albedo,normal,height,alpha "
                  "(OUT-albedo.png, ...)");
  cmd->add_option("--normal-strength", o->normalStrength,
                  "scale the normal map's slopes and the height map's relief by this factor, "
                  "above 0 and at most 32 (default 1, or the recipe's \"normalStrength\")");
  cmd->add_option("--normal-convention", o->normalConvention,
                  "opengl (green up, default) or directx (green down) normal map");
  cmd->add_flag("--alpha", o->alpha,
                "write the picture with an alpha channel: the surface's coverage times opacity");
  addTileOption(cmd, o->tile);
  cmd->add_flag("--verbose", o->verbose,
                "with --tile: print the period of each layer and the bump, and how it is rounded");
  cmd->add_flag("-q,--quiet", o->quiet, "no progress bar");
  cmd->add_flag("--timing", o->timing, "report drawing and writing times on standard error");
  addSharedOptions(cmd, o->shared);
  cmd->callback([o] { runRender(*o); });
}

// Reads "640x480", "640X480" or a single number for both sides. The results are stored after the
// last check, so on an error the caller's width and height stay as they were.
void parseSize(const std::string &text, int16_t *width, int16_t *height) {
  std::string lower = text;
  for (char &c : lower) c = c == 'X' ? 'x' : c;
  std::vector<std::string> parts = split(lower, 'x');
  // "512" splits into one part, which is doubled to give 512x512. "1x2x3" has three parts, so both
  // numbers stay empty and the text is refused.
  if (parts.size() == 1) parts.push_back(parts[0]);
  auto w = parts.size() == 2 ? parseInteger(parts[0]) : std::nullopt;
  auto h = parts.size() == 2 ? parseInteger(parts[1]) : std::nullopt;
  if (!w || !h) throw UsageError("--size: '" + text + "' is not WIDTHxHEIGHT");
  // The comparison is made on the wide type, since a value such as 70000 would change when cut to
  // 16 bits.
  long long wide = *w, high = *h;
  if (wide < 1 || high < 1 || wide > 32767 || high > 32767)
    throw UsageError("--size: each side must be from 1 to 32767 pixels");
  *width = static_cast<int16_t>(wide);
  *height = static_cast<int16_t>(high);
}

// Reads a decimal number over the full unsigned 64-bit range. Signs, spaces and an empty text are
// refused; leading zeros are allowed as long as the text has at most 20 characters, the length of
// the largest value.
uint64_t parseSeed(const std::string &text, const std::string &option) {
  uint64_t value = 0;
  bool digits = !text.empty() && text.size() <= 20;
  for (char c : text) {
    if (c < '0' || c > '9') digits = false;
    if (!digits) break;
    uint64_t d = static_cast<uint64_t>(c - '0');
    // Tests for overflow before it can happen, since unsigned arithmetic would wrap silently.
    // After 1844674407370955161 a final 5 still passes, because (UINT64_MAX - 5) / 10 is that same
    // number, while a final 6 lowers the bound by one and is refused.
    if (value > (UINT64_MAX - d) / 10) digits = false;
    // May wrap once after a failed test, but that value is never returned: the loop stops at the
    // next character, and the error is thrown below.
    value = value * 10 + d;
  }
  if (!digits)
    throw UsageError(option + ": '" + text +
                     "' is not a seed; seeds are whole numbers from 0 to 18446744073709551615");
  return value;
}

} // namespace qxtex
