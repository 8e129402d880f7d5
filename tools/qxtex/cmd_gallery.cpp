// qxtex gallery DIR: every colour kind, every bump kind, every geometry and
// every preset drawn to a PNG file in DIR, with an index.html that shows them
// with their names and parameter descriptions, as people read them (labels.h).

#include "attr_catalog.h"
#include "commands.h"
#include "draw_picture.h"
#include "errors.h"
#include "labels.h"
#include "output_file.h"
#include "param_groups.h"
#include "picture_file.h"
#include "presets.h"
#include "progress.h"
#include "recipe.h"
#include "signals.h"
#include "text.h"
#include "texture_io.h"
#include "tile_option.h"
#include "value_names.h"
#include "values.h"
#include "warnings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace qxtex {
namespace {

// Draws a set of sample textures into a directory and then writes one HTML page that shows them.
// gallerySections builds the whole list first, pairing each texture with its file name, caption
// and command line. The command's callback walks that list in order, draws each texture by one of
// three routes (plain, with maps, or tiled) and releases it once its file is done. indexHtml then
// reads the same list again, so it can rely on an entry's text and params but no longer on its
// texture. The file name is what ties a picture on disk to its place on the page.
struct Entry {
  // gallerySections fills entries by position, so the order of these fields matters: a field put
  // in between shifts the values after it in each of those initializers.
  std::string file, title, note, command;
  std::string description; // what the kind draws, where the host describes it
  // Null leaves the parameter list out of the caption.
  const ParamGroup *params = nullptr;
  TexturePtr texture; // null: a map that the entry before it writes
  bool maps = false;  // also writes every material map beside file, and its alpha
  bool tiled = false; // drawn as a seamless tile and shown 2 x 2
};

struct Section {
  std::string title, intro;
  std::vector<Entry> entries;
};

// The plain surface on which bump kinds and geometries show: one light grey
// Solid Color layer, everything else at the library's defaults.
constexpr const char *kGreyLayer = R"({"kind": "Solid Color", "Foreground Color": "#b4b4b4"})";

// Makes a name fit for a file name: letters and digits are kept in lower case, and a run of other
// characters becomes one dash. "Solid Color" gives "solid-color", and "A & B (2)" gives "a-b-2".
// Different names can give the same slug, which is why the callers put the kind's number in front
// of it.
std::string slug(const std::string &name) {
  std::string s;
  for (char c : name) {
    // The cast matters: std::isalnum and std::tolower are undefined for a negative char, which a
    // byte of UTF-8 text can be.
    if (std::isalnum(static_cast<unsigned char>(c)))
      s += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    else if (!s.empty() && s.back() != '-')
      s += '-';
  }
  while (!s.empty() && s.back() == '-') s.pop_back();
  // Nothing is left of an empty name or one made of punctuation alone, and the file name still
  // needs a last part.
  return s.empty() ? "unnamed" : s;
}

// Pads with a zero so that files sort by number in a directory listing: 7 gives "07" and 12 gives
// "12". A number of three digits is kept whole, not cut.
std::string twoDigits(int v) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", v);
  return text;
}

// The origin is handed to both the parsing and the building of the texture; the callers pass the
// picture's file name, which tells the entries apart.
TexturePtr fromRecipeText(const std::string &text, const std::string &origin) {
  return recipeToTexture(parseRecipe(text, origin), origin);
}

// Builds every texture before anything is drawn, so a recipe or preset that throws does so before
// the callback has made the directory. The order of the sections and entries here is the order of
// both the drawing and the page.
std::vector<Section> gallerySections() {
  std::vector<Section> sections;

  Section presets{"Presets", "The built-in presets, drawn as they are.", {}};
  for (std::size_t i = 0; i < kPresetFileCount; ++i) {
    std::string name = kPresetFiles[i].name;
    // The shown command is assembled from the same name that loadInput gets, so the two have to be
    // changed together.
    presets.entries.push_back({"preset-" + name + ".png", name, presetDescription(kPresetFiles[i]),
                               "qxtex render preset:" + name + " -o " + name + ".png", "", nullptr,
                               loadInput("preset:" + name, SharedOptions{})});
  }
  sections.push_back(std::move(presets));

  Section colors{"Colour kinds",
                 "A new texture whose one layer has the colour kind, with the layer's default "
                 "colour map from black to white.",
                 {}};
  for (const NamedValue &kind : colorKinds()) {
    // The kind is given by number, so the recipe doesn't depend on how a name is spelled. Kind 5
    // gives {"layers": [{"kind": 5}]}. The same string is parsed below and quoted in the shown
    // command; it holds no single quote, which would end the shell's quoting there.
    std::string recipe = "{\"layers\": [{\"kind\": " + std::to_string(kind.value) + "}]}";
    std::string file = "color-" + twoDigits(kind.value) + "-" + slug(kind.name) + ".png";
    // Null when the host has no entry for this kind; the description is then empty and indexHtml
    // leaves its paragraph out.
    const ColorKindNaming *host = hostColorKind(kind.value);
    colors.entries.push_back(
        {file, kind.name, "colour kind " + std::to_string(kind.value),
         "echo '" + recipe + "' | qxtex render - -o " + file, host ? host->description : "",
         paramGroupOf(ParamSubject::Color, kind.value), fromRecipeText(recipe, file)});
  }
  sections.push_back(std::move(colors));

  Section bumps{
      "Bump kinds", "A light grey surface with the bump kind, lit by the default light.", {}};
  for (const NamedValue &kind : bumpKinds()) {
    // The bump stands beside the layers in the recipe, not inside one, so the grey layer stays the
    // same for each kind and only the relief differs between the pictures.
    std::string recipe = std::string("{\"layers\": [") + kGreyLayer +
                         "], \"bump\": {\"kind\": " + std::to_string(kind.value) + "}}";
    std::string file = "bump-" + twoDigits(kind.value) + "-" + slug(kind.name) + ".png";
    bumps.entries.push_back({file, kind.name, "bump kind " + std::to_string(kind.value),
                             "echo '" + recipe + "' | qxtex render - -o " + file, "",
                             paramGroupOf(ParamSubject::Bump, kind.value),
                             fromRecipeText(recipe, file)});
  }
  sections.push_back(std::move(bumps));

  Section shapes{"Geometries",
                 "A light grey surface with the geometry and the default Bevel Width, lit by the "
                 "default light.",
                 {}};
  for (const NamedValue &geometry : geometries()) {
    std::string recipe = std::string("{\"Geometry Type\": ") + std::to_string(geometry.value) +
                         ", \"layers\": [" + kGreyLayer + "]}";
    std::string file =
        "geometry-" + std::to_string(geometry.value) + "-" + slug(geometry.name) + ".png";
    // Each geometry gets the same parameter group, that of the lighting, since the group isn't
    // chosen by geometry: kNoKind stands where the other sections pass a kind.
    shapes.entries.push_back(
        {file, geometry.name, "geometry type " + std::to_string(geometry.value),
         "echo '" + recipe + "' | qxtex render - -o " + file, "",
         paramGroupOf(ParamSubject::Lighting, kNoKind), fromRecipeText(recipe, file)});
  }
  sections.push_back(std::move(shapes));

  // One material preset's maps side by side, drawn in one pass.
  Section maps{"Material maps",
               "A material's picture with its alpha and the maps drawn beside it in the same "
               "pass: albedo (the colour before lighting), alpha (coverage), normal (tangent "
               "space, OpenGL style) and height.",
               {}};
  for (const char *name : {"cellular-stone", "framed-picture"}) {
    const std::string file = "maps-" + std::string(name) + ".png";
    const std::string command = "qxtex render preset:" + std::string(name) + " -o " + file +
                                " --alpha --maps albedo,alpha,normal,height";
    // The last value sets maps, which sends this entry through drawPicture in the callback. That
    // one call also writes the files of the entries added by the loop below.
    maps.entries.push_back({file, name, "lit, with alpha", command, "", nullptr,
                            loadInput("preset:" + std::string(name), SharedOptions{}), true});
    // These entries have no texture and exist for the page and the progress count. Their names
    // come from mapPath, and each map in this range must also be in the callback's list of maps,
    // or the page would show a picture that nothing wrote.
    for (int m = QXE_MAP_ALBEDO; m < QXE_MAP_COUNT; ++m)
      maps.entries.push_back({mapPath(file, m), std::string(name) + " " + mapName(m),
                              std::string(mapName(m)) + " map", command, "", nullptr, nullptr});
  }
  sections.push_back(std::move(maps));

  // Presets drawn as seamless tiles, four copies side by side: the seams
  // meet in the middle of each picture.
  Section tiles{"Seamless tiles",
                "Presets drawn with --tile and shown 2 x 2: each layer and the bump repeat "
                "over the picture at full contrast, so the four copies meet without a seam.",
                {}};
  for (const char *name : {"marble", "cellular-stone", "brushed-metal", "tiling-stone"}) {
    const std::string file = "tile-" + std::string(name) + ".png";
    Entry entry{file,
                name,
                "--tile, 2 x 2",
                "qxtex render preset:" + std::string(name) + " --tile -o " + file,
                "",
                nullptr,
                loadInput("preset:" + std::string(name), SharedOptions{})};
    // Set by name because maps comes before it in Entry and has to stay false: the callback tests
    // maps first and would never reach the tiled route.
    entry.tiled = true;
    tiles.entries.push_back(std::move(entry));
  }
  sections.push_back(std::move(tiles));
  return sections;
}

// Writes a menu as a run of spans. The space after each span is where a line may break, as the
// style sheet forbids breaks inside an entry. Here and in paramsHtml the text goes through labelOf
// first and is escaped last, so whatever labelOf returns is escaped too.
std::string menuHtml(const std::vector<MenuEntry> &menu) {
  std::string out;
  for (const MenuEntry &entry : menu) {
    if (entry.divider) {
      out += "<span class=\"divider\">|</span> ";
      continue;
    }
    out += "<span class=\"entry\">" + htmlEscaped(labelOf(entry.label));
    if (entry.value) out += " <i>" + htmlEscaped(entry.valueText) + "</i>";
    out += "</span> ";
  }
  return out;
}

std::string paramsHtml(const ParamGroup &group) {
  std::string out = "<dl>\n";
  for (const Param &p : paramsOf(group)) {
    out += "<dt>" + htmlEscaped(labelOf(p.title));
    if (!p.attribute.empty()) out += " <small>(" + htmlEscaped(labelOf(p.attribute)) + ")</small>";
    out += "</dt>\n<dd>" + htmlEscaped(labelOf(p.help)) + "<br>" + menuHtml(p.menu) + "</dd>\n";
  }
  return out + "</dl>\n";
}

// Builds the page from the list alone, without looking at the files. Width and height are those of
// a single picture and must be the ones used for drawing, since they become the size of each image
// on the page.
std::string indexHtml(const std::vector<Section> &sections, int16_t width, int16_t height) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>qxtex gallery</title>\n<style>\n"
      "body{font-family:sans-serif;margin:2em;background:#fafafa;color:#222}\n"
      ".grid{display:flex;flex-wrap:wrap;gap:1.5em}\n"
      "figure{margin:0;width:" +
      std::to_string(std::max<int>(width, 220)) +
      "px;background:#fff;padding:.8em;border:1px solid #ddd}\n"
      "figure img{display:block;image-rendering:pixelated}\n"
      "figcaption b{font-size:1.1em}\ncode{font-size:.75em;word-break:break-all;color:#555}\n"
      "dl{font-size:.8em}dt{font-weight:bold;margin-top:.5em}dd{margin-left:1em}\n"
      ".entry{white-space:nowrap}.divider{color:#aaa}\n"
      "</style>\n</head>\n<body>\n<h1>qxtex gallery</h1>\n";
  for (const Section &section : sections) {
    out += "<h2>" + htmlEscaped(section.title) + "</h2>\n<p>" + htmlEscaped(section.intro) +
           "</p>\n<div class=\"grid\">\n";
    for (const Entry &e : section.entries) {
      // A tiled entry's file holds two copies each way, so at 128x128 it is shown at 256x256, one
      // screen pixel for each of its own.
      const int shown = e.tiled ? 2 : 1;
      out += "<figure>\n<img src=\"" + htmlEscaped(e.file) + "\" width=\"" +
             std::to_string(shown * width) + "\" height=\"" + std::to_string(shown * height) +
             "\" alt=\"" + htmlEscaped(e.title) + "\">\n";
      out += "<figcaption><b>" + htmlEscaped(e.title) + "</b><br>" + htmlEscaped(e.note) +
             "<br><code>" + htmlEscaped(e.command) + "</code>\n";
      if (!e.description.empty()) out += "<p>" + htmlEscaped(e.description) + "</p>\n";
      if (e.params) out += paramsHtml(*e.params);
      out += "</figcaption>\n</figure>\n";
    }
    out += "</div>\n";
  }
  return out + "</body>\n</html>\n";
}

// Accepts a directory that is already there, also through a symbolic link, because stat follows
// links. Only the last part of the path is created: for "a/b" with no "a", mkdir fails and its
// reason is reported. Any failure of stat leads to mkdir too, so the message comes from that call.
void makeDirectory(const std::string &dir) {
  struct stat info;
  if (stat(dir.c_str(), &info) == 0) {
    if (!S_ISDIR(info.st_mode)) fail(dir, "exists and is not a directory");
    return;
  }
  if (mkdir(dir.c_str(), 0777) != 0)
    fail(dir, std::string("cannot create: ") + std::strerror(errno));
}

} // namespace

void addGalleryCommand(CLI::App &app) {
  struct Options {
    std::string dir, size = "128x128";
    bool quiet = false;
  };
  // The callback runs during parsing, after this function has returned, and CLI11 writes the
  // options into these fields by reference. The shared pointer copied into the callback keeps them
  // alive until then.
  auto o = std::make_shared<Options>();
  CLI::App *cmd = app.add_subcommand(
      "gallery", "Draw every colour kind, bump kind, geometry and preset into DIR with an "
                 "index.html");
  cmd->add_option("DIR", o->dir, "directory for the pictures and index.html (made if missing)")
      ->required();
  cmd->add_option("--size", o->size, "size of each picture, WIDTHxHEIGHT")->capture_default_str();
  cmd->add_flag("-q,--quiet", o->quiet, "no progress bar");
  cmd->callback([o] {
    RenderRequest request;
    parseSize(o->size, &request.width, &request.height);
    // The gallery's Image Map and Bump Map kinds show their look without a
    // picture.
    request.pictures = PictureCheck::Quiet;
    installInterruptHandler();
    std::vector<Section> sections = gallerySections();
    makeDirectory(o->dir);
    // Entries without a texture count as well, so done is raised before they are skipped and the
    // label ends at total/total.
    size_t total = 0, done = 0;
    for (const Section &s : sections) total += s.entries.size();
    ProgressBar bar("gallery", ProgressBar::wanted(o->quiet));
    const DrawHooks hooks = drawingHooks(bar);
    for (Section &section : sections) {
      for (Entry &e : section.entries) {
        ++done;
        bar.setLabel("gallery " + std::to_string(done) + "/" + std::to_string(total) + " " +
                     e.file);
        std::string path = o->dir + "/" + e.file;
        if (!e.texture) continue;
        if (e.maps) {
          const PictureMaps all{{QXE_MAP_ALBEDO, QXE_MAP_ALPHA, QXE_MAP_NORMAL, QXE_MAP_HEIGHT},
                                true};
          drawPicture(e.texture.get(), request, path, PictureFormat::Png, 8, hooks, path, all);
          e.texture.reset();
          continue;
        }
        if (e.tiled) {
          applyTile(e.texture.get(), request.width, request.height, SharedOptions{}, path, false,
                    false);
          // Three bytes a pixel. At 128x128 a row is 384 bytes; stored twice it is 768, and the
          // whole buffer is 128 * 768 = 98304 bytes.
          const size_t rowBytes = 3 * static_cast<size_t>(request.width);
          std::vector<unsigned char> rows;
          renderTexture(
              e.texture.get(), request, hooks,
              [&](const unsigned char *row) {
                // Storing the row twice puts two copies side by side. The rows are kept in memory
                // because the lower half of the picture needs them all again from the top, and the
                // texture is drawn only once.
                rows.insert(rows.end(), row, row + rowBytes);
                rows.insert(rows.end(), row, row + rowBytes);
              },
              path);
          // Twice the size each way, to match the doubled rows and the two passes over the buffer.
          PictureFile picture(path, PictureFormat::Png, 2 * request.width, 2 * request.height);
          for (int copy = 0; copy < 2; ++copy)
            for (size_t at = 0; at < rows.size(); at += 2 * rowBytes)
              picture.writeRow(rows.data() + at);
          picture.commit();
          e.texture.reset();
          checkInterrupt();
          continue;
        }
        PictureFile picture(path, PictureFormat::Png, request.width, request.height);
        renderTexture(
            e.texture.get(), request, hooks,
            [&](const unsigned char *row) { picture.writeRow(row); }, path);
        // Comes after renderTexture has returned, when the last row has been passed on.
        picture.commit();
        e.texture.reset();
        checkInterrupt();
      }
    }
    // Written last, so a run that stops with an exception while drawing writes no new index.
    writeOutput(o->dir + "/index.html", indexHtml(sections, request.width, request.height));
  });
}

} // namespace qxtex
