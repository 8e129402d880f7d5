// qxtex set INPUT -o OUT --layer N NAME=VALUE...: changes attributes by the
// names the library gives them, with values of the types the library gives.

#include "attr_catalog.h"
#include "commands.h"
#include "errors.h"
#include "set_targets.h"
#include "text.h"
#include "texture_io.h"
#include "value_checks.h"
#include "values.h"
#include "warnings.h"

#include <memory>
#include <optional>

namespace qxtex {
namespace {

// Applies NAME=VALUE assignments to one place in a texture and saves the result. runSet loads the
// input, resolves the place once, and then splits, parses and writes the assignments one by one
// into the texture in memory. They take effect in the order given, so a later one can replace an
// earlier one. Saving is the last step, which means that a UsageError at any assignment leaves the
// output unwritten.
struct SetOptions {
  std::string input, output, to;
  PlaceOptions place;
  std::optional<int> pin;
  std::vector<std::string> assignments;
  SharedOptions shared;
};

void runSet(const SetOptions &o) {
  // Settled before the input is read, so the format does not depend on the texture that is loaded.
  Format format = outputFormat(o.output, o.to);
  std::vector<Doubt> reading;
  TexturePtr texture = loadInput(o.input, reading);
  std::string origin = inputName(o.input);
  warnDoubts(reading, origin, o.shared);
  Place place = placeOf(o.place, texture.get(), origin);
  // The upper bound keeps the later cast to 16 bits lossless.
  if (o.pin && (*o.pin < 0 || *o.pin > 32767)) throw UsageError("--pin: must be 0 or more");
  for (const std::string &text : o.assignments) {
    Assignment a = splitAssignment(text, place, origin);
    std::string context = origin + ": " + describe(place) + ": " + a.name;
    if (a.attr) {
      // The pin is demanded per attribute, as one command may mix pin attributes with others.
      // Those others are written with pin 0.
      if (a.attr->perPin && !o.pin) throw UsageError("'" + a.attr->name + "' needs --pin K");
      Value value = parseValueText(*a.attr, a.value, context);
      writeAttr(texture.get(), place, *a.attr, value, context,
                static_cast<int16_t>(o.pin.value_or(0)));
      continue;
    }
    // An assignment without a single attribute stands for three axes: "1,2,3" writes 1, 2 and 3 to
    // axes 0, 1 and 2. The number of parts is checked first, because the loop indexes three of
    // them.
    std::vector<std::string> parts = split(a.value, ',');
    if (parts.size() != 3) fail(context, "'" + a.value + "' is not three numbers x,y,z");
    for (size_t i = 0; i < 3; ++i)
      writeAttr(texture.get(), place, *a.axes[i], parseValueText(*a.axes[i], parts[i], context),
                context);
  }
  // The values are checked in the texture written, so that a doubtful value
  // of the input can be set right, also under --strict.
  warnDoubts(doubtfulValues(texture.get()), o.output == "-" ? "standard output" : o.output,
             o.shared);
  saveOutput(texture.get(), o.output, format);
}

} // namespace

void addSetCommand(CLI::App &app) {
  auto o = std::make_shared<SetOptions>();
  CLI::App *cmd = app.add_subcommand("set", "Change attributes of a texture by their names");
  cmd->add_option("INPUT", o->input, "texture file, recipe, preset:NAME or - (standard input)")
      ->required();
  cmd->add_option("ASSIGNMENTS", o->assignments,
                  "NAME=VALUE..., names as 'qxtex info' shows them, in any case")
      ->required();
  cmd->add_option("-o,--output", o->output, "texture to write (.nxo, .qxd, .json)")->required();
  addPlaceOptions(cmd, o->place, "set");
  cmd->add_option("--pin", o->pin, "the pin of the colour map for the pin attributes");
  cmd->add_option("--to", o->to, "nxo, block or recipe (default: from the output's extension)");
  addSharedOptions(cmd, o->shared);
  // Runs after parsing, when the assignments and the place are filled in; the captured pointer
  // keeps them alive.
  cmd->callback([o] { runSet(*o); });
}

} // namespace qxtex
