// qxtex info INPUT: every setting of a texture, for people, or as a recipe
// (--json) that qxtex new turns back into the same texture.

#include "attr_catalog.h"
#include "commands.h"
#include "output_file.h"
#include "recipe.h"
#include "text.h"
#include "texture_io.h"
#include "value_names.h"
#include "values.h"
#include "warnings.h"

#include <cstdio>
#include <memory>
#include <sstream>

namespace qxtex {
namespace {

// Prints a texture's settings as aligned text, or hands it to the recipe writer when JSON is asked
// for. printInfo goes from the global settings through the layers with their pins to the bump, the
// lighting and the lights, and leaves most lines to printAttributes, which asks the catalog what
// exists at each place. Both forms are collected in memory and written out in one go.
constexpr size_t kNameColumn = 26;

// "view" gets 22 spaces to reach column 26. A name of 26 characters or more gets a single space,
// so it never runs into its value.
std::string padded(const std::string &name) {
  return name.size() >= kNameColumn ? name + " "
                                    : name + std::string(kNameColumn - name.size(), ' ');
}

void printAttributes(std::ostream &out, QX_Texture *texture, const Place &place) {
  for (const Attr &attr : attrsAt(place.where)) {
    // Settings that belong to a pin are left to printPins, which lists them pin by pin.
    if (attr.perPin || !attr.hasValue) continue;
    auto value = readAttr(texture, place, attr);
    if (value) out << "  " << padded(attr.name) << displayValue(attr, *value) << "\n";
  }
}

std::string shownColor(const QX_Rgba &c) {
  std::string hex = hexColor(c);
  return hex.empty() ? displayColor(c) : hex;
}

void printPins(std::ostream &out, QX_Texture *texture, int16_t layer) {
  out << "  pins\n";
  // The counter is wider than the index it is cast to: an int16_t could never exceed INT16_MAX, so
  // the loop would have no end of its own. Normally the zero below ends it.
  for (int32_t i = 0; i <= INT16_MAX; ++i) {
    double at;
    QX_Rgba left, right;
    int16_t kind = QX_EnumPins(texture, layer, static_cast<int16_t>(i), &at, &left, &right);
    // Tested before at, left and right are used, as they have no initial value.
    if (kind == 0) break;
    std::string line = "    " + std::to_string(i) + "  at " + formatNumber(at);
    // Colours start at column 20: "    0  at 0.5" has 13 characters and gets 7 spaces. A longer
    // line still gets one.
    line += std::string(line.size() < 20 ? 20 - line.size() : 1, ' ');
    if (kind == 4)
      line += "left " + shownColor(left) + "  right " + shownColor(right);
    else
      line += shownColor(left);
    out << line << "\n";
  }
}

// The number is always shown, so a kind without a name can still be told apart: an unnamed 200
// reads "kind (200)".
std::string kindLine(int16_t attrId, int16_t kind) {
  auto name = nameOf(attrId, kind);
  return (name && !name->empty() ? *name : std::string("kind")) + " (" + std::to_string(kind) + ")";
}

int16_t readKind(QX_Texture *texture, const Place &place, int16_t attrId) {
  int16_t kind = 0;
  QX_GetAttr(texture, scopeOf(place), 0, attrId, &kind);
  return kind;
}

// Works only for kinds of information that are an int16_t, because the address handed back is read
// as one. The value is copied at once, so no pointer into the library is kept. A failed query
// reads as 0.
int16_t infoValue(QX_Texture *texture, int16_t kind) {
  intptr_t address = 0;
  if (!QX_GetTextureInfo(texture, kind, 0, &address)) return 0;
  return *reinterpret_cast<int16_t *>(address);
}

const char *viewModeText(int16_t mode) {
  switch (mode) {
  case QX_VIEW_ALL:
    return "every layer and the lighting";
  case QX_VIEW_FROM_CURRENT:
    return "the current layer and the layers under it";
  case QX_VIEW_CURRENT:
    return "the current layer alone";
  // An unknown mode reads like QX_VIEW_ALL; printInfo prints the number beside it, which shows the
  // difference.
  default:
    return "every layer and the lighting";
  }
}

void printInfo(std::ostream &out, QX_Texture *texture) {
  out << "texture\n";
  printAttributes(out, texture, {Where::Global});
  int16_t mode = infoValue(texture, QX_INFO_VIEW_MODE);
  out << "  " << padded("view") << "mode " << mode << " (" << viewModeText(mode)
      << "), current layer " << infoValue(texture, QX_INFO_CURRENT_LAYER) << "\n";
  int16_t count = QX_CountColorLayers(texture);
  out << "  " << padded("layers") << count << "\n";
  for (int16_t i = 0; i < count; ++i) {
    Place place{Where::Layer, i};
    out << "\nlayer " << i << ": "
        << kindLine(QX_ATTR_COLOR_KIND, readKind(texture, place, QX_ATTR_COLOR_KIND)) << "\n";
    printAttributes(out, texture, place);
    printPins(out, texture, i);
  }
  Place bump{Where::Bump};
  out << "\nbump layer: " << kindLine(QX_ATTR_BUMP_KIND, readKind(texture, bump, QX_ATTR_BUMP_KIND))
      << "\n";
  printAttributes(out, texture, bump);
  out << "\nlighting\n";
  printAttributes(out, texture, {Where::Lighting});
  // Lights are numbered from 1, unlike layers and pins, which start at 0.
  for (int16_t k = 1; k <= 3; ++k) {
    Place light{Where::Light, k};
    double state = 0;
    QX_GetAttr(texture, QX_SCOPE_LIGHTS, k, QX_ATTR_LIGHT_STATE, &state);
    out << "\nlight " << k << ": " << (state != 0 ? "on" : "off") << "\n";
    printAttributes(out, texture, light);
  }
}

} // namespace

void addInfoCommand(CLI::App &app) {
  struct Options {
    std::string input;
    bool json = false, all = false;
    SharedOptions shared;
  };
  auto o = std::make_shared<Options>();
  CLI::App *cmd = app.add_subcommand("info", "Show every setting of a texture");
  cmd->add_option("INPUT", o->input, "texture file, recipe, preset:NAME or - (standard input)")
      ->required();
  cmd->add_flag("--json", o->json, "print it as a recipe that 'qxtex new' accepts");
  cmd->add_flag("--all", o->all, "with --json: every setting, also those at their defaults");
  addSharedOptions(cmd, o->shared);
  cmd->callback([o] {
    TexturePtr texture = loadInput(o->input, o->shared);
    // Collected first, so an exception halfway through leaves no partial listing on standard
    // output.
    std::ostringstream text;
    if (o->json)
      text << recipeText(textureToRecipe(texture.get(), o->all));
    else
      printInfo(text, texture.get());
    writeOutput("-", text.str());
  });
}

} // namespace qxtex
