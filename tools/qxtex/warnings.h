// How the tool warns: a doubtful but readable input (a value outside the range
// the library gives it, ...) is reported as one line on standard error
// ("qxtex: warning: " and its text) and the work goes on; with --strict the
// first one is an error instead (status 1). Every check that warns goes
// through warn(), so that --strict covers it.
#pragma once

#include "handles.h"
#include "value_checks.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qxtex {

// The options that every command reading textures or recipes shares.
struct SharedOptions {
  bool strict = false; // refuse what would only be warned about
};

// Adds --strict (and any later shared option) to a command.
void addSharedOptions(CLI::App *command, SharedOptions &options);

// Warns about something doubtful in origin, or with strict throws a ToolError
// saying that --strict refuses it. what names the place and the valid range.
void warn(const SharedOptions &options, std::string_view origin, std::string_view what);

// Warns (or with --strict fails) about each doubt, naming origin.
void warnDoubts(const std::vector<Doubt> &doubts, const std::string &origin,
                const SharedOptions &options);

// The texture of an input (texture_io.h) with its doubtful values (what
// reading found and what value_checks.h finds) warned about, or with
// --strict refused.
TexturePtr loadInput(const std::string &input, const SharedOptions &options,
                     std::optional<uint64_t> seed = std::nullopt);

} // namespace qxtex
