/*
 * Turns rows of samples, given from top to bottom, into a PNG on a stdio stream. The constructor
 * writes the signature and the chunks before the image data; rows are then gathered into bands,
 * which the pool deflates, and each band goes out as one IDAT chunk in picture order. Exactly
 * height rows must be added before finish(), which drains the pool and ends the PNG. pngBytes
 * takes the same path through a memory stream.
 */
#include "png_writer.h"

#include "errors.h"
#include "png_band_pool.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include <zlib.h>

namespace qxtex {
namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// 1 / 2.2 in units of 1 / 100000, the value that goes with an sRGB chunk.
constexpr uint32_t kSrgbGamma = 45455;

void put32(unsigned char *at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

} // namespace

PngWriter::PngWriter(FILE *out, int width, int height, std::string origin, PngLayout layout,
                     int threads, bool colour)
    : out_(out), width_(width), height_(height), layout_(layout),
      bandRows_(pngBandRows(width, layout)), rowBytes_(pngSourceRowBytes(width, layout)),
      origin_(std::move(origin)) {
  // Rounded up, so the last band may be short: 1024 rows of 1024 RGB pixels at 8 bits make bands
  // of 86 rows, so 12 bands, the last of 78.
  const int bands = (height + bandRows_ - 1) / bandRows_;
  try {
    pool_ = std::make_unique<PngBandPool>(width, layout, threads, bands);
  } catch (const std::bad_alloc &) {
    fail(origin_, "out of memory for the PNG writer");
  }
  put(kSignature, sizeof kSignature);
  unsigned char header[13] = {};
  put32(header, static_cast<uint32_t>(width));
  put32(header + 4, static_cast<uint32_t>(height));
  header[8] = static_cast<unsigned char>(layout.depth);
  header[9] = static_cast<unsigned char>(layout.colourType());
  // Compression, filter method and interlace 0: deflate, the five filters,
  // rows in order.
  putChunk("IHDR", header, sizeof header);
  if (colour) {
    const unsigned char perceptual = 0;
    putChunk("sRGB", &perceptual, 1);
    unsigned char gamma[4];
    put32(gamma, kSrgbGamma);
    putChunk("gAMA", gamma, sizeof gamma);
  }
}

// Writes nothing: without finish(), bands still in the pool are dropped. The stream stays open for
// its owner to close.
PngWriter::~PngWriter() = default;

int PngWriter::threads() const {
  return pool_->threads();
}

void PngWriter::writeRow(const unsigned char *bgr) {
  addRow(bgr);
}

void PngWriter::writeRow16(const uint16_t *rgb) {
  addRow(rgb);
}

void PngWriter::writeSamples(const void *row) {
  addRow(row);
}

void PngWriter::addRow(const void *row) {
  if (rowsIn_ == height_) fail(origin_, "internal error: more rows than the picture has");
  if (rowsInBand_ == 0 && pool_->full()) writeOldest();
  PngBand &band = pool_->filling();
  // Row 0 of the buffer is kept for the row above the band, hence the 1 +. The copy takes
  // rowBytes_ bytes, so the caller's row must match the layout.
  std::memcpy(band.rows.data() + rowBytes_ * (1 + static_cast<size_t>(rowsInBand_)), row,
              rowBytes_);
  ++rowsIn_;
  if (++rowsInBand_ == bandRows_ || rowsIn_ == height_) handOver();
}

void PngWriter::handOver() {
  PngBand &band = pool_->filling();
  band.count = rowsInBand_;
  band.first = rowsIn_ == rowsInBand_;
  band.last = rowsIn_ == height_;
  // The band's last row is the row above the next band, which filters
  // against it.
  const unsigned char *lastRow = band.rows.data() + rowBytes_ * static_cast<size_t>(rowsInBand_);
  pool_->submit();
  rowsInBand_ = 0;
  if (band.last) return;
  // With a window of one band, this frees the very buffer lastRow points into. The copy below
  // still works: release() leaves the bytes alone, and lastRow lies at least one row past the
  // start.
  if (pool_->full()) writeOldest();
  std::memcpy(pool_->filling().rows.data(), lastRow, rowBytes_);
}

void PngWriter::writeOldest() {
  const PngBand &band = pool_->oldest();
  if (band.error) fail(origin_, std::string("cannot write PNG: ") + band.error);
  // Combining checksums depends on order, so bands must be taken oldest first; the sum is complete
  // only at the last band, where the trailer is written.
  adler_ = static_cast<uint32_t>(
      adler32_combine(adler_, band.adler, static_cast<z_off_t>(band.filteredBytes)));
  unsigned char header[2], trailer[4];
  pngZlibHeader(header);
  put32(trailer, adler_);
  const size_t length =
      (band.first ? sizeof header : 0) + band.deflatedBytes + (band.last ? sizeof trailer : 0);
  unsigned char start[8];
  put32(start, static_cast<uint32_t>(length));
  std::memcpy(start + 4, "IDAT", 4);
  put(start, sizeof start);
  if (band.first) put(header, sizeof header);
  put(band.deflated.data(), band.deflatedBytes);
  // The coder's CRC already covers the type, the zlib header of a first band and the deflated
  // data; only the trailer is left to add.
  uint32_t crc = band.crc;
  if (band.last) {
    put(trailer, sizeof trailer);
    crc = static_cast<uint32_t>(crc32(crc, trailer, sizeof trailer));
  }
  unsigned char end[4];
  put32(end, crc);
  put(end, sizeof end);
  pool_->release();
}

void PngWriter::finish() {
  if (rowsIn_ != height_) fail(origin_, "internal error: the picture is incomplete");
  while (!pool_->empty()) writeOldest();
  putChunk("IEND", nullptr, 0);
}

void PngWriter::put(const void *data, size_t n) {
  if (n && std::fwrite(data, 1, n, out_) != n) writeFailed();
}

void PngWriter::putChunk(const char type[4], const unsigned char *data, size_t n) {
  unsigned char start[8], end[4];
  put32(start, static_cast<uint32_t>(n));
  std::memcpy(start + 4, type, 4);
  uLong crc = crc32(crc32(0, Z_NULL, 0), start + 4, 4);
  // Skipped when empty, as for IEND: given a null buffer, crc32 returns its initial value and
  // would lose the CRC of the type.
  if (n) crc = crc32(crc, data, static_cast<uInt>(n));
  put32(end, static_cast<uint32_t>(crc));
  put(start, sizeof start);
  put(data, n);
  put(end, sizeof end);
}

void PngWriter::writeFailed() {
  fail(origin_, std::string("cannot write PNG: ") + std::strerror(errno));
}

std::string pngBytes(int width, int height, const std::string &origin, PngLayout layout,
                     int threads, bool colour, const std::function<void(PngWriter &)> &rows) {
  char *bytes = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&bytes, &size);
  if (!out) fail(origin, "out of memory for the picture");
  std::string png;
  try {
    PngWriter writer(out, width, height, origin, layout, threads, colour);
    rows(writer);
    writer.finish();
    // The memory stream settles bytes and size only on a flush or close, so it is closed before
    // they are read; the null then keeps the handler from closing it twice.
    std::fclose(out);
    out = nullptr;
    png.assign(bytes, size);
  } catch (...) {
    if (out) std::fclose(out);
    std::free(bytes);
    throw;
  }
  std::free(bytes);
  return png;
}

} // namespace qxtex
