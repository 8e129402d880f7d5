/*
 * Writes the headers at once, then puts each row at its computed offset from the start of the
 * file. The stream must therefore be seekable and the BMP must begin at its offset 0. finish only
 * compares the number of rows written with the height; flushing and closing stay with the caller.
 */
#include "bmp_writer.h"

#include "errors.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace qxtex {
namespace {

constexpr long kFileHeaderBytes = 14;
constexpr long kInfoHeaderBytes = 40;

void put16(unsigned char *at, uint32_t v) {
  at[0] = static_cast<unsigned char>(v);
  at[1] = static_cast<unsigned char>(v >> 8);
}
void put32(unsigned char *at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}

} // namespace

// The stride rounds the row's bytes up to a multiple of 4: width 5 gives 15 bytes, (15 + 3) / 4 *
// 4 = 16.
BmpWriter::BmpWriter(FILE *out, int width, int height, std::string origin)
    : out_(out), width_(width), height_(height), stride_((3L * width + 3) / 4 * 4),
      origin_(std::move(origin)), padded_(static_cast<size_t>(stride_), 0) {
  long pixels = stride_ * height;
  unsigned char header[kFileHeaderBytes + kInfoHeaderBytes] = {};
  header[0] = 'B';
  header[1] = 'M';
  put32(header + 2, static_cast<uint32_t>(kFileHeaderBytes + kInfoHeaderBytes + pixels));
  put32(header + 10, kFileHeaderBytes + kInfoHeaderBytes);
  unsigned char *info = header + kFileHeaderBytes;
  put32(info + 0, kInfoHeaderBytes);
  put32(info + 4, static_cast<uint32_t>(width));
  put32(info + 8, static_cast<uint32_t>(height));
  put16(info + 12, 1);
  put16(info + 14, 24);
  put32(info + 20, static_cast<uint32_t>(pixels));
  if (std::fwrite(header, 1, sizeof header, out_) != sizeof header)
    fail(origin_, std::string("cannot write: ") + std::strerror(errno));
}

void BmpWriter::writeRow(const unsigned char *bgr) {
  // Row y of the picture is row height - 1 - y of the file.
  long at = kFileHeaderBytes + kInfoHeaderBytes + stride_ * (height_ - 1 - row_);
  // The bytes past 3 * width keep the zeros set by the constructor and serve as the padding.
  std::memcpy(padded_.data(), bgr, 3 * static_cast<size_t>(width_));
  if (std::fseek(out_, at, SEEK_SET) != 0 ||
      std::fwrite(padded_.data(), 1, padded_.size(), out_) != padded_.size())
    fail(origin_, std::string("cannot write: ") + std::strerror(errno));
  ++row_;
}

void BmpWriter::finish() {
  if (row_ != height_) fail(origin_, "internal error: the picture is incomplete");
}

} // namespace qxtex
