/*
 * Turns the name of an input into a texture, and a texture back into the bytes of an output.
 * loadInput runs readTexture, which tells presets by their prefix and recipes and stored textures
 * by their first bytes, then sets the picture folder and last resolves the channel files. The
 * library reads and writes texture files by path only, so bytes from standard input or memory, and
 * those of an NXO output, pass through a TempFile. saveOutput and textureBytes make the same bytes
 * for each format. Errors leave through fail, which does not return, so the code after such a call
 * relies on the check before it.
 */
#include "texture_io.h"

#include "channel_sources.h"
#include "errors.h"
#include "output_file.h"
#include "presets.h"
#include "recipe.h"
#include "seeds.h"
#include "signals.h"
#include "text.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qxtex {
namespace {

constexpr char kMagic[] = "NXOVARDE";
constexpr size_t kMagicCompared = 7; // the reader compares the first seven bytes

// A scratch file in $TMPDIR (or /tmp), removed when it goes, or by a signal
// that ends the tool.
class TempFile {
public:
  // An unset or empty TMPDIR falls back to /tmp. The name is kept in a writable, null-terminated
  // buffer because mkstemp replaces the six X characters in place.
  TempFile(const char *purpose, const std::string &origin) {
    const char *dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/qxtex-" + purpose + ".XXXXXX";
    name_.assign(pattern.begin(), pattern.end());
    name_.push_back('\0');
    // Held from before the file is made until its name is remembered; a signal between the two
    // would otherwise end the tool and leave the file behind.
    SignalsHeld held;
    int fd = mkstemp(name_.data());
    if (fd < 0) fail(origin, std::string("cannot make a temporary file: ") + std::strerror(errno));
    // Only the name is needed from here on: the library and the streams open the file again by
    // path.
    close(fd);
    rememberTemporary(name_.data());
  }
  ~TempFile() {
    // Removed first and forgotten second: a signal between the two only tries to unlink a name
    // that is already gone, while the other order could leave the file behind.
    unlink(name_.data());
    forgetTemporary(name_.data());
  }
  TempFile(const TempFile &) = delete;
  TempFile &operator=(const TempFile &) = delete;
  const char *name() const { return name_.data(); }

private:
  std::vector<char> name_;
};

// The library writes texture files by name: the bytes of one come through a
// scratch file. Signals wait while the library saves, so that none falls
// while its own temporary, beside the scratch file, exists.
std::string textureFileBytes(QX_Texture *texture, const std::string &origin) {
  TempFile temp("texture", origin);
  int16_t saved;
  // Cleared so that the message below adds a system reason only when the save itself set one.
  errno = 0;
  {
    SignalsHeld held;
    saved = QX_SaveTexture(texture, temp.name(), 0, nullptr);
  }
  // Success is 1 for this call, unlike the calls in this file that answer 0 or QX_OK.
  if (saved != 1)
    fail(origin, std::string("cannot make the texture file") +
                     (errno ? std::string(": ") + std::strerror(errno) : std::string()));
  // The bytes are read before temp goes out of scope and removes the file. The size limit of
  // readInput holds here too.
  return readInput(temp.name());
}

// The length is checked before memcmp, so a short input is not read past its end. text needs no
// terminating null, which lets readStoredTexture also call it with the roles swapped.
bool startsWithText(std::string_view bytes, const char *text, size_t n) {
  return bytes.size() >= n && std::memcmp(bytes.data(), text, n) == 0;
}

// Decides by the first character that is not blank. An empty or blank input is no recipe and falls
// through to the checks for stored textures.
bool looksLikeRecipe(const std::string &bytes) {
  for (char c : bytes) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    return c == '{';
  }
  return false;
}

bool isTiff(const std::string &bytes) {
  return bytes.size() >= 3 && (startsWithText(bytes, "II", 2) || startsWithText(bytes, "MM", 2));
}

// The seed is handed to recipeToTexture rather than applied afterwards, as for any other recipe.
// Once the preset is found, messages use the name stored with it instead of the one typed.
TexturePtr fromPreset(const std::string &name, std::vector<Doubt> &doubts,
                      std::optional<uint64_t> seed) {
  const PresetFile *preset = findPreset(name);
  if (!preset)
    fail("preset:" + name,
         "no such preset" + didYouMean(name, presetNames()) + "; 'qxtex presets' lists them");
  std::string origin = std::string("preset:") + preset->name;
  return recipeToTexture(parseRecipe(preset->text, origin), origin, &doubts, seed);
}

// Where reading a texture file failed, as the library's load report tells
// it. The header and the version block: no texture, and the report says what
// was found there. The body: a texture as far as it was read; the data ran
// out when reading stopped at the end of the file, else the damage shows
// where reading stopped.
[[noreturn]] void failDamaged(const QXE_LoadReport &report, bool loaded, bool tiff,
                              const std::string &bytes, const std::string &origin) {
  if (!loaded) {
    if (tiff) fail(origin, "not a texture: a TIFF file without a texture the library can read");
    // The detail text of the report is quoted only for these three results; any other gets a
    // general message.
    switch (report.result) {
    case QX_ERR_SHORT_READ:
    case QXE_ERR_BAD_REVISION:
    case QXE_ERR_CHECK_FAILED:
      fail(origin, std::string("damaged: ") + report.detail);
    default:
      fail(origin, "damaged: the library cannot read its header");
    }
  }
  // For a file of 500 bytes, a short read at offset 500 is reported as data that ends early after
  // 500 bytes, but one at offset 320 as unreadable from byte 320 on. For a TIFF file this test is
  // skipped, and the offset is reported as it stands.
  if (!tiff && report.result == QX_ERR_SHORT_READ &&
      report.offset == static_cast<int64_t>(bytes.size()))
    fail(origin,
         "damaged: the texture data ends early, after " + std::to_string(bytes.size()) + " bytes");
  fail(origin, "damaged: the texture data cannot be read from byte " +
                   std::to_string(report.offset) + " on");
}

// path is what the library reads; bytes is the same content already in memory and serves only to
// word a failure.
TexturePtr fromTextureFile(const std::string &path, const std::string &bytes,
                           const std::string &origin) {
  QXE_LoadReport report;
  TexturePtr texture(QXE_LoadTextureEx(path.c_str(), 0, nullptr, &report));
  // The result decides, not the pointer: a damaged body can yield a texture read in part, and that
  // one must not be returned.
  if (report.result != 0) failDamaged(report, texture != nullptr, isTiff(bytes), bytes, origin);
  return texture;
}

// Inputs larger than this are refused before they fill memory: no texture
// or recipe comes near it.
constexpr size_t kMaxInputBytes = size_t{64} << 20;

std::string readStream(std::istream &in, const std::string &origin) {
  std::string bytes;
  char chunk[65536];
  // The last read usually comes up short and sets the fail state, yet gcount still tells how much
  // arrived. An input of 70000 bytes comes as 65536 and then 4464; the next read gets nothing and
  // ends the loop.
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    bytes.append(chunk, static_cast<size_t>(in.gcount()));
    // Checked after each chunk, so at most one chunk beyond the limit is held in memory. Exactly
    // 64 MiB still passes.
    if (bytes.size() > kMaxInputBytes) fail(origin, "too large to be a texture (over 64 MiB)");
  }
  if (in.bad()) fail(origin, std::string("cannot read: ") + std::strerror(errno));
  return bytes;
}

} // namespace

// The path is examined before it is opened, so that a missing file and a directory each get a
// message of their own.
std::string readInput(const std::string &path) {
  if (path == "-") return readStream(std::cin, "standard input");
  struct stat info;
  if (stat(path.c_str(), &info) != 0) fail(path, std::strerror(errno));
  if (S_ISDIR(info.st_mode)) fail(path, "is a directory");
  std::ifstream in(path, std::ios::binary);
  if (!in) fail(path, std::string("cannot open: ") + std::strerror(errno));
  return readStream(in, path);
}

std::string inputName(const std::string &input) {
  return input == "-" ? "standard input" : input;
}

namespace {

// Relative picture names of a texture read from a file are taken from the
// file's folder; those of a preset or of standard input from the current
// directory.
TexturePtr withPictureFolder(TexturePtr texture, const std::string &input) {
  const size_t slash = input.rfind('/');
  if (input.starts_with("preset:") || input == "-" || slash == std::string::npos) return texture;
  // "art/wood.nxo" gives "art". For "/wood.nxo" the part before the slash would be empty, so the
  // root is named outright. A name without a slash has already returned with the folder unset.
  const std::string folder = slash == 0 ? "/" : input.substr(0, slash);
  const int16_t result = QXE_SetPictureFolder(texture.get(), folder.c_str());
  if (result == QX_ERR_BAD_RANGE) fail(input, "the name of its folder is too long for pictures");
  if (result != QX_OK) fail(input, "out of memory");
  return texture;
}

// Expects that the caller has ruled out a recipe. input chooses the way in: "-" sends bytes
// through a scratch file, while anything else is a path that the library opens itself.
TexturePtr readStoredTexture(const std::string &input, const std::string &origin,
                             const std::string &bytes) {
  bool stream = startsWithText(bytes, kMagic, kMagicCompared);
  // An input shorter than the compared header may still be the start of one: if all its bytes
  // match, it is reported as cut off rather than as an unknown kind of file.
  if (!bytes.empty() && bytes.size() < kMagicCompared &&
      startsWithText(kMagic, bytes.data(), bytes.size()))
    fail(origin, "damaged: the file ends inside its header");
  if (!stream && !isTiff(bytes)) {
    if (bytes.empty()) fail(origin, "not a texture: the file is empty");
    fail(origin, "not a texture: neither a texture file, a TIFF file nor a recipe");
  }
  if (input != "-") return fromTextureFile(input, bytes, origin);
  // The library reads texture files by name: standard input goes through a
  // temporary file.
  TempFile temp("input", origin);
  {
    // The inner block closes the stream before the library opens the file by name. The explicit
    // flush brings out a write error, such as a full disk, while it can still be reported.
    std::ofstream out(temp.name(), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush())
      fail(origin, std::string("cannot make a temporary file: ") + std::strerror(errno));
  }
  return fromTextureFile(temp.name(), bytes, origin);
}

// A recipe takes the seed in place of its own; a stored texture is seeded
// as it is read.
TexturePtr readTexture(const std::string &input, std::vector<Doubt> &doubts,
                       std::optional<uint64_t> seed) {
  // The prefix is tested before the file system is looked at, so a file whose name starts with
  // "preset:" has to be given with a path, such as "./preset:x".
  if (input.starts_with("preset:")) return fromPreset(input.substr(7), doubts, seed);
  std::string origin = inputName(input);
  std::string bytes = readInput(input);
  if (looksLikeRecipe(bytes))
    return recipeToTexture(parseRecipe(bytes, origin), origin, &doubts, seed);
  TexturePtr texture = readStoredTexture(input, origin, bytes);
  // An absent seed and seed 0 both leave the stored Translate values alone: the first skips the
  // call, the second makes applySeed do nothing.
  if (seed && applySeed(texture.get(), *seed) != QX_OK)
    fail(origin, "the seed cannot be applied to the texture");
  return texture;
}

} // namespace

// The folder is set before the channel files are resolved, so the texture already carries it at
// that point.
TexturePtr loadInput(const std::string &input, std::vector<Doubt> &doubts,
                     std::optional<uint64_t> seed) {
  TexturePtr texture = withPictureFolder(readTexture(input, doubts, seed), input);
  resolveChannelFiles(texture.get(), inputName(input));
  return texture;
}

std::string textureBlock(QX_Texture *texture, const std::string &origin) {
  int32_t size = QX_GetDataBlockSize(texture, 0, nullptr);
  if (size <= 0) fail(origin, "cannot store the texture (out of memory?)");
  std::string block(static_cast<size_t>(size), '\0');
  // Goes in as the room in the buffer and is read back as the length of the block, to which the
  // string is then cut.
  int32_t filled = size;
  if (QX_Texture2DataBlock(texture, block.data(), &filled, 0, nullptr) != 0)
    fail(origin, "cannot store the texture (out of memory?)");
  block.resize(static_cast<size_t>(filled));
  return block;
}

// Goes through a data block in memory and needs no scratch file. The picture folder and the
// channel sources are carried over in separate steps after the block; an unset or empty folder is
// left unset in the copy.
TexturePtr copyTexture(QX_Texture *texture, const std::string &origin) {
  int32_t size = QX_GetDataBlockSize(texture, 0, nullptr);
  if (size <= 0) fail(origin, "out of memory for a copy of the texture");
  std::vector<char> block(static_cast<size_t>(size));
  int32_t filled = size;
  if (QX_Texture2DataBlock(texture, block.data(), &filled, 0, nullptr) != 0)
    fail(origin, "out of memory for a copy of the texture");
  TexturePtr copy(QX_DataBlock2Texture(block.data(), filled, 0, nullptr));
  if (!copy) fail(origin, "out of memory for a copy of the texture");
  if (const char *folder = QXE_GetPictureFolder(texture); folder && *folder)
    if (QXE_SetPictureFolder(copy.get(), folder) != QX_OK)
      fail(origin, "out of memory for a copy of the texture");
  copyChannelSources(texture, copy.get());
  return copy;
}

// A forced format wins over the path, even for "-", and an unknown one is a usage error.
// Extensions are compared in lower case, so "Wood.NXO" is an NXO file.
Format outputFormat(const std::string &path, const std::string &forced) {
  if (forced == "nxo") return Format::Nxo;
  if (forced == "block") return Format::Block;
  if (forced == "recipe") return Format::Recipe;
  if (!forced.empty()) throw UsageError("--to: '" + forced + "' is not nxo, block or recipe");
  if (path == "-") return Format::Recipe;
  auto ends = [&](const char *ext) {
    std::string p;
    for (char c : path) p += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return p.ends_with(ext);
  };
  if (ends(".nxo")) return Format::Nxo;
  if (ends(".qxd")) return Format::Block;
  if (ends(".json")) return Format::Recipe;
  if (ends(".tif") || ends(".tiff"))
    fail(path, "TIFF files are read, not written; write .nxo, .qxd or .json");
  fail(path, "cannot tell the format from the name; use .nxo, .qxd or .json, or --to");
}

// Passing "-" makes readStoredTexture use a scratch file, since origin is only a name for messages
// and need not be a path. No seed is applied, and neither the picture folder nor the channel files
// are touched, unlike in loadInput.
TexturePtr textureOfBytes(const std::string &bytes, const std::string &origin,
                          std::vector<Doubt> &doubts) {
  if (looksLikeRecipe(bytes)) return recipeToTexture(parseRecipe(bytes, origin), origin, &doubts);
  return readStoredTexture("-", origin, bytes);
}

std::string textureBytes(QX_Texture *texture, Format format, const std::string &origin) {
  if (format == Format::Recipe) return recipeText(textureToRecipe(texture));
  if (format == Format::Nxo) return textureFileBytes(texture, origin);
  return textureBlock(texture, origin);
}

// The bytes are complete before writeOutput is called, so a texture that cannot be stored fails
// before the output is touched. path also serves as the name in those messages.
void saveOutput(QX_Texture *texture, const std::string &path, Format format) {
  if (format == Format::Recipe) {
    writeOutput(path, recipeText(textureToRecipe(texture)));
    return;
  }
  if (format == Format::Nxo) {
    writeOutput(path, textureFileBytes(texture, path));
    return;
  }
  writeOutput(path, textureBlock(texture, path));
}

} // namespace qxtex
