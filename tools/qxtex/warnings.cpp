/*
 * Turns doubts about an input into lines on standard error or, with --strict, into a thrown error.
 * loadInput gathers what reading and the value check found into one list, and warnDoubts hands it
 * on to warn, where that choice is made.
 */
#include "warnings.h"

#include "errors.h"
#include "texture_io.h"

#include <cstdio>
#include <string>

namespace qxtex {

void addSharedOptions(CLI::App *command, SharedOptions &options) {
  command->add_flag("--strict", options.strict, "make a warning about a doubtful value an error");
}

void warn(const SharedOptions &options, std::string_view origin, std::string_view what) {
  if (options.strict) fail(origin, std::string(what) + " (refused by --strict)");
  std::string line = "qxtex: warning: ";
  line += origin;
  line += ": ";
  line += what;
  line = oneLine(line) + "\n";
  std::fputs(line.c_str(), stderr);
}

void warnDoubts(const std::vector<Doubt> &doubts, const std::string &origin,
                const SharedOptions &options) {
  for (const Doubt &doubt : doubts) warn(options, origin, doubt.place + ": " + doubt.what);
}

TexturePtr loadInput(const std::string &input, const SharedOptions &options,
                     std::optional<uint64_t> seed) {
  std::vector<Doubt> doubts;
  TexturePtr texture = loadInput(input, doubts, seed);
  // Reading's doubts stay in front, so with --strict they are refused before those of the value
  // check.
  for (Doubt &doubt : doubtfulValues(texture.get())) doubts.push_back(std::move(doubt));
  warnDoubts(doubts, input.starts_with("preset:") ? input : inputName(input), options);
  return texture;
}

} // namespace qxtex
