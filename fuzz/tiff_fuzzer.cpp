// A TIFF file: its directory chain read as the loader reads it (entries
// sorted by tag, the texture tag found when one is there), then the file
// loaded with QXE_LoadTextureEx and its report (checked against
// QX_LoadTexture), and the texture's invariants, hostile doubles
// and a drawing. The colour maps of a texture that came through the TIFF
// route must be opaque; any other input is loaded as an object stream, whose
// pins keep their transparencies.

#include "fuzz_target.h"

#include "persist/stream.h"
#include "persist/tiff.h"
#include "support/vartable.h"

using namespace qxfuzz;

namespace {

void readDirectories(const std::string &path) {
  qx::Stream stream;
  if (qx::streamOpen(&stream, path.c_str(), 0) != 0) return;
  if (qx::TiffReader *reader = qx::tiffReaderNew(&stream)) {
    if (qx::tiffReadDirectory(reader) == 0) {
      const uint32_t n = qx::VarTableCount(reader->entries);
      for (uint32_t i = 1; i < n; ++i) {
        auto *entry = static_cast<const qx::TiffEntry *>(qx::VarTableGet(reader->entries, i));
        QXF_CHECK(entry[-1].tag <= entry->tag, "directory entries sorted by tag");
      }
      const qx::TiffEntry *tag = qx::tiffFindTag(reader, qx::kTextureTag);
      QXF_CHECK(!tag || tag->tag == qx::kTextureTag, "the texture tag found is that tag");
    }
    qx::tiffReaderFree(reader);
  }
  qx::streamClose(&stream);
}

// Pins 1..N of every colour map have both transparencies 1.0.
void checkOpaque(QX_Texture *texture) {
  for (int16_t i = 0; i < QX_CountColorLayers(texture); ++i) {
    double location;
    QX_Rgba left, right;
    for (int16_t pin = 1; pin > 0 && QX_EnumPins(texture, i, pin, &location, &left, &right) != 0;
         ++pin)
      QXF_CHECK(left.a == 1.0 && right.a == 1.0, "pins of a TIFF texture are opaque");
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  startLibrary();
  const Input in = splitInput(data, size);
  const Choices choices = choicesOf(in);
  static const std::string path = tempPath("texture.tif");
  writeFile(path, in.data, in.size);
  MemoryBalance balance(size);
  readDirectories(path);
  if (QX_Texture *texture = loadWithReport(path, in.size, 0, nullptr)) {
    if (qx::startsTiffFile(in.data, in.size)) checkOpaque(texture);
    exercise(texture, choices);
    QX_FreeTexture(texture);
  }
  return 0;
}
