// Any stream read as a data block; when a texture comes back (hostile doubles
// written into it on request, as NaN payloads must survive), it is written
// and read again, and the second writing must give the same bytes: through a
// data block, through a cookie, and through a file with trailing elements,
// whose values must come back too.

#include "fuzz_target.h"

#include <cstring>

using namespace qxfuzz;

namespace {

std::vector<uint8_t> blockOf(QX_Texture *texture) {
  const int32_t size = QX_GetDataBlockSize(texture, 0, nullptr);
  QXF_CHECK(size > 0, "a texture read has a data block size");
  std::vector<uint8_t> block(static_cast<size_t>(size));
  int32_t written = size;
  QXF_CHECK(QX_Texture2DataBlock(texture, block.data(), &written, 0, nullptr) == 0,
            "a texture read is written to a data block");
  QXF_CHECK(written == size, "the data block has the size answered for it");
  return block;
}

QX_Texture *fromBlock(const std::vector<uint8_t> &block) {
  QX_Texture *texture =
      QX_DataBlock2Texture(block.data(), static_cast<int32_t>(block.size()), 0, nullptr);
  QXF_CHECK(texture != nullptr, "a data block written reads back");
  return texture;
}

void throughCookie(QX_Texture *texture, const std::string &stream) {
  QX_TextureCookie *cookie = QX_Texture2Cookie(texture);
  QXF_CHECK(cookie != nullptr, "a texture read makes a cookie");
  QX_Texture *back = QX_Cookie2Texture(cookie);
  QXF_CHECK(back != nullptr, "a cookie reads back");
  QXF_CHECK(writeStream(back) == stream, "a cookie gives the stream it was made of");
  QX_FreeTexture(back);
  QX_FreeTextureCookie(cookie);
}

// Elements whose sizes are whole numbers of values, all of which come back.
void throughFile(QX_Texture *texture, const std::string &stream, unsigned set) {
  static const std::string path = tempPath("roundtrip.nxo");
  Elements out(1 + set % 3), in(1 + set % 3);
  for (int16_t i = 0; i < out.count(); ++i) {
    auto *bytes = static_cast<uint8_t *>(out.records()[i].data);
    for (int32_t k = 0; k < out.records()[i].size; ++k) bytes[k] = static_cast<uint8_t>(k * 37 + i);
  }
  QXF_CHECK(QX_SaveTexture(texture, path.c_str(), out.count(), out.records()) == 1,
            "a texture read is saved");
  QX_Texture *back = QX_LoadTexture(path.c_str(), in.count(), in.records());
  QXF_CHECK(back != nullptr, "a saved texture loads");
  QXF_CHECK(writeStream(back) == stream, "a saved file gives the stream it was made of");
  for (int16_t i = 0; i < out.count(); ++i)
    QXF_CHECK(std::memcmp(out.records()[i].data, in.records()[i].data,
                          static_cast<size_t>(out.records()[i].size)) == 0,
              "trailing elements come back");
  QX_FreeTexture(back);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  startLibrary();
  const Input in = splitInput(data, size);
  const Choices choices = choicesOf(in);
  MemoryBalance balance(size);
  QX_Texture *texture = QX_DataBlock2Texture(in.data, static_cast<int32_t>(in.size), 0, nullptr);
  if (!texture) return 0;
  poisonDoubles(texture, choices.poison, choices.selector);
  const std::vector<uint8_t> first = blockOf(texture);
  QX_Texture *again = fromBlock(first);
  QXF_CHECK(blockOf(again) == first, "a data block read and written again is the same");
  const std::string stream = writeStream(texture);
  QXF_CHECK(!stream.empty() && writeStream(again) == stream, "the streams are the same");
  checkTexture(again);
  throughCookie(again, stream);
  if (choices.draw) throughFile(again, stream, choices.elementSet);
  QX_FreeTexture(again);
  QX_FreeTexture(texture);
  return 0;
}
