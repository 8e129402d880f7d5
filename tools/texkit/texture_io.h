// Where textures come from and go to. An input is "preset:NAME", "-" for
// standard input, a recipe file, or a texture file (an NXO object stream, a
// data block, or a TIFF file with the texture tag). An output is an NXO file,
// a data block or a recipe, chosen by the file's extension or by --to.
#pragma once

#include "handles.h"
#include "value_checks.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qxtex {

// The texture of an input; it takes relative picture names from the input
// file's folder (from the current directory for a preset or standard input).
// What reading it found doubtful (a recipe asking for what a texture cannot
// be given) is added to doubts; checking its values (value_checks.h) and
// what to do about doubts are the caller's. A seed (seeds.h), when given,
// replaces the "seed" of a recipe and is applied to a stored texture.
TexturePtr loadInput(const std::string &input, std::vector<Doubt> &doubts,
                     std::optional<uint64_t> seed = std::nullopt);
// How messages name an input: "standard input" for "-", else as given.
std::string inputName(const std::string &input);

enum class Format { Nxo, Block, Recipe };

// The format for writing to path: forced ("nxo", "block", "recipe") when
// given, else from the extension (.nxo, .qxd, .json); "-" writes a recipe.
Format outputFormat(const std::string &path, const std::string &forced);
void saveOutput(QX_Texture *texture, const std::string &path, Format format);

// The texture of a file's bytes (a recipe or a stored texture), for a host
// that reads files itself; it takes pictures from the current directory
// until given a folder. Doubts as for loadInput.
TexturePtr textureOfBytes(const std::string &bytes, const std::string &origin,
                          std::vector<Doubt> &doubts);
// The bytes of texture in format, as saveOutput writes them.
std::string textureBytes(QX_Texture *texture, Format format, const std::string &origin);

// The texture's data block; throws a ToolError naming origin.
std::string textureBlock(QX_Texture *texture, const std::string &origin);
// A copy of texture through its data block, with the folder its pictures are
// taken from; throws a ToolError naming origin.
TexturePtr copyTexture(QX_Texture *texture, const std::string &origin);

// The whole content of a file, or of standard input for "-".
std::string readInput(const std::string &path);

} // namespace qxtex
