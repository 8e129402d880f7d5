// The subcommands of qxtex; each file cmd_NAME.cpp adds its own to the app.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>

namespace qxtex {

void addRenderCommand(CLI::App &app);
void addNewCommand(CLI::App &app);
void addInfoCommand(CLI::App &app);
void addSetCommand(CLI::App &app);
void addConvertCommand(CLI::App &app);
void addParamsCommand(CLI::App &app);
void addGalleryCommand(CLI::App &app);
void addPresetsCommand(CLI::App &app);
void addVaryCommand(CLI::App &app);
void addMaterialCommand(CLI::App &app);
void addServeCommand(CLI::App &app);

// "WxH" or "N" (a square), each side 1..32767; throws a UsageError.
void parseSize(const std::string &text, int16_t *width, int16_t *height);
// A seed, 0..2^64-1, in decimal digits; throws a UsageError naming option.
uint64_t parseSeed(const std::string &text, const std::string &option);

} // namespace qxtex
