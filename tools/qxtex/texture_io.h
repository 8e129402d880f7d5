// Where textures come from and go to. An input is "preset:NAME", "-" for
// standard input, a recipe file, or a texture file (an NXO object stream, a
// data block, or a TIFF file with the texture tag). An output is an NXO file,
// a data block or a recipe, chosen by the file's extension or by --to.
#pragma once

#include "handles.h"
#include "value_checks.h"
#include "warnings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qxtex {

// The texture of an input; it takes relative picture names from the input
// file's folder (from the current directory for a preset or standard input).
// Doubtful values (see value_checks.h) are warned
// about, or with --strict refused. A seed (seeds.h), when given, replaces the
// "seed" of a recipe and is applied to a stored texture.
TexturePtr loadInput(const std::string &input, const SharedOptions &options,
                     std::optional<uint64_t> seed = std::nullopt);
// The texture of an input, unchecked; what reading it found doubtful (a
// recipe asking for what a texture cannot be given) is added to doubts.
TexturePtr loadInput(const std::string &input, std::vector<Doubt> &doubts,
                     std::optional<uint64_t> seed = std::nullopt);
// How messages name an input: "standard input" for "-", else as given.
std::string inputName(const std::string &input);

enum class Format { Nxo, Block, Recipe };

// The format for writing to path: forced ("nxo", "block", "recipe") when
// given, else from the extension (.nxo, .qxd, .json); "-" writes a recipe.
Format outputFormat(const std::string &path, const std::string &forced);
void saveOutput(QX_Texture *texture, const std::string &path, Format format);

// The whole content of a file, or of standard input for "-".
std::string readInput(const std::string &path);

} // namespace qxtex
