// qxtex material INPUT -o OUT.gltf (or OUT.glb): draws a texture's material
// maps once and writes them as a glTF 2.0 asset, a square plane with a
// metallic-roughness material (gltf_writer.h).

#include "commands.h"
#include "drawing.h"
#include "errors.h"
#include "gltf_writer.h"
#include "handles.h"
#include "map_table.h"
#include "output_file.h"
#include "pbr_maps.h"
#include "progress.h"
#include "signals.h"
#include "text.h"
#include "texture_io.h"
#include "tile_option.h"
#include "warnings.h"

#include <cctype>
#include <cstdio>
#include <memory>
#include <optional>

namespace qxtex {
namespace {

// Turns one parsed command line into a single glTF asset. runMaterial settles the size and checks
// the options before it loads the texture, has the maps drawn into byte buffers that it owns, and
// then repacks them into the pictures of a GltfMaterial: colour with alpha, the normals, and
// occlusion, roughness and metalness in one. The order matters: tiling works on the loaded texture
// at the final size, and packing reads finished buffers. A UsageError thrown on the way leaves
// writeGltf uncalled.
struct MaterialOptions {
  std::string input, output, size = "512x512";
  std::optional<int> width, height;
  int threads = 0;
  std::optional<std::string> seed;
  bool quiet = false, tile = false;
  SharedOptions shared;
};

// Whether path names a .glb (binary) or a .gltf file.
bool binaryOutput(const std::string &path) {
  std::string lower;
  // char may be signed and tolower is undefined for most negative values, so the bytes of a
  // non-ASCII name pass through unsigned char first. ROCK.GLB is accepted as .glb.
  for (char c : path) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.ends_with(".glb")) return true;
  if (lower.ends_with(".gltf")) return false;
  throw UsageError("-o: '" + path + "' names neither a .gltf nor a .glb file");
}

// Gives the side its own option asks for, or the one from --size when that option is absent:
// --size 512x512 --width 1024 makes maps of 1024x512. The range is tested on the int, before the
// narrowing, since 65537 cut to 16 bits would pass as 1.
int16_t side(std::optional<int> given, int16_t fallback, const char *option) {
  if (!given) return fallback;
  if (*given < 1 || *given > 32767)
    throw UsageError(std::string(option) + ": must be from 1 to 32767 pixels");
  return static_cast<int16_t>(*given);
}

void runMaterial(const MaterialOptions &o) {
  int16_t width = 0, height = 0;
  // Runs even when --width and --height replace both sides, so a malformed --size is an error then
  // too.
  parseSize(o.size, &width, &height);
  width = side(o.width, width, "--width");
  height = side(o.height, height, "--height");
  if (o.threads < 0) throw UsageError("--threads: must be 0 (every core) or more");
  const bool binary = binaryOutput(o.output);
  // The limit is on the product and not on a side: 16384x4096 has exactly as many pixels as
  // 8192x8192.
  if (int64_t{width} * height > kMaxAoPixels)
    throw UsageError("--size: the ao map is worked out from the whole height map, for pictures "
                     "of at most 8192x8192 pixels");
  refuseOutputOverInput(o.input, o.output);
  // A .gltf has its three pictures in files of their own, so their paths are compared with the
  // input as well.
  if (!binary)
    for (const char *what : {"basecolor", "normal", "orm"})
      refuseOutputOverInput(o.input, gltfPicturePath(o.output, what));
  std::optional<uint64_t> seed;
  if (o.seed) seed = parseSeed(*o.seed, "--seed");
  TexturePtr texture = loadInput(o.input, o.shared, seed);
  // A texture that carries a periodic tile of its own is tiled even without --tile.
  if (o.tile || QXE_GetPeriodicTile(texture.get()))
    applyTile(texture.get(), width, height, o.shared,
              o.input.starts_with("preset:") ? o.input : inputName(o.input), false);

  const size_t pixels = static_cast<size_t>(width) * height;
  // The map table below keeps raw pointers into these vectors, so none of them may be resized or
  // moved before the drawing is done. At 512x512 there are 262144 pixels, which makes 1048576
  // bytes of albedo and 786432 of normals.
  std::vector<unsigned char> albedo(4 * pixels), alpha(pixels), normal(3 * pixels),
      roughness(pixels), metallic(pixels), ao(pixels);
  const std::vector<WholeMap> maps = {
      {QXE_MAP_ALBEDO, albedo.data(), QXE_SAMPLES_UINT8, 0},
      {QXE_MAP_ALPHA, alpha.data(), QXE_SAMPLES_UINT8, 0},
      {QXE_MAP_NORMAL, normal.data(), QXE_SAMPLES_UINT8, 0},
      {kMapRoughness, roughness.data(), QXE_SAMPLES_UINT8, 0},
      {kMapMetallic, metallic.data(), QXE_SAMPLES_UINT8, 0},
      {kMapAo, ao.data(), QXE_SAMPLES_UINT8, 0},
  };
  installInterruptHandler();
  {
    // This block ends the progress bar and frees the pixmap before the asset is packed and
    // written.
    std::string label = o.output;
    if (size_t slash = label.rfind('/'); slash != std::string::npos) label.erase(0, slash + 1);
    ProgressBar bar(label, ProgressBar::wanted(o.quiet));
    PixMapPtr pixmap(QX_AllocPixMap(width, height));
    if (!pixmap) fail(o.input, "out of memory for the picture");
    drawWholeMaps(texture.get(), pixmap.get(), width, height, 1, o.threads, drawingHooks(bar),
                  o.input, o.shared.strict ? PictureCheck::Strict : PictureCheck::Warn, maps);
    bar.complete();
  }

  GltfMaterial material;
  std::string name = o.input;
  if (size_t slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
  material.name = name;
  // The drawn bytes change owner here without a copy, so albedo must not be read afterwards; the
  // alpha goes into the new owner.
  material.baseColor = {width, height, 4, std::move(albedo), true};
  // The base colour's alpha is the surface's coverage times its opacity.
  for (size_t i = 0; i < pixels; ++i) material.baseColor.pixels[4 * i + 3] = alpha[i];
  // Has to come after the loop above, so that the picture it is given already holds the final
  // alpha bytes.
  material.alpha = alphaModeOf(material.baseColor);
  material.normal = {width, height, 3, std::move(normal), false};
  material.orm = {width, height, 3, std::vector<unsigned char>(3 * pixels), false};
  // glTF takes occlusion from red, roughness from green and metalness from blue, which fixes the
  // order of the three bytes. Pixel 2 fills bytes 6, 7 and 8.
  for (size_t i = 0; i < pixels; ++i) {
    material.orm.pixels[3 * i] = ao[i];
    material.orm.pixels[3 * i + 1] = roughness[i];
    material.orm.pixels[3 * i + 2] = metallic[i];
  }
  material.repeat = surfaceSettings(texture.get()).tiles;
  writeGltf(o.output, material, binary);
}

} // namespace

void addMaterialCommand(CLI::App &app) {
  auto o = std::make_shared<MaterialOptions>();
  CLI::App *cmd = app.add_subcommand(
      "material", "Write a texture's material as glTF 2.0: a plane with its PBR maps");
  cmd->add_option("INPUT", o->input, "texture file, recipe, preset:NAME or - (standard input)")
      ->required();
  cmd->add_option("-o,--output", o->output,
                  "asset to write: OUT.gltf (pictures beside it: OUT-basecolor.png, "
                  "OUT-normal.png, OUT-orm.png) or OUT.glb (one file)")
      ->required();
  cmd->add_option("--size", o->size, "size of the maps WIDTHxHEIGHT, or one number for a square")
      ->capture_default_str();
  cmd->add_option("--width", o->width, "width of the maps (replaces --size's)");
  cmd->add_option("--height", o->height, "height of the maps (replaces --size's)");
  cmd->add_option("--threads", o->threads, "draw on N threads (default 0: one per core)")
      ->capture_default_str();
  cmd->add_option("--seed", o->seed,
                  "draw the texture moved by seed N (0: as it is; replaces a recipe's \"seed\")");
  cmd->add_flag("-q,--quiet", o->quiet, "no progress bar");
  addTileOption(cmd, o->tile);
  addSharedOptions(cmd, o->shared);
  // The parser stores values through references into *o after this function has returned; the
  // shared pointer held by the callback keeps that object alive until then.
  cmd->callback([o] { runMaterial(*o); });
}

} // namespace qxtex
