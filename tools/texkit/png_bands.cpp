#include "png_bands.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace qxtex {
namespace {

// About this many filtered bytes a band: enough that the few bytes each band
// adds to the file (the end of its last block and the flush) do not count,
// few enough that a 1024 x 1024 picture makes a dozen bands to share out.
constexpr size_t kBandBytes = 256 * 1024;

// The deflate settings: with Z_RLE the level only names the zlib header's
// "fastest" class.
constexpr int kLevel = 1;
constexpr int kWindowBits = 15;
constexpr int kMemLevel = 8;

constexpr unsigned char kIdat[4] = {'I', 'D', 'A', 'T'};

} // namespace

size_t pngSourceRowBytes(int width, PngLayout layout) {
  return static_cast<size_t>(width) * layout.pixelBytes();
}

size_t pngFilteredRowBytes(int width, PngLayout layout) {
  return 1 + pngSourceRowBytes(width, layout);
}

int pngBandRows(int width, PngLayout layout) {
  size_t row = pngFilteredRowBytes(width, layout);
  return static_cast<int>(std::max<size_t>(1, (kBandBytes + row - 1) / row));
}

size_t pngDeflatedBound(size_t filteredBytes) {
  // zlib's bound for any settings, with room for the full flush's empty
  // stored block (at most 5 bytes) to spare.
  return deflateBound(Z_NULL, static_cast<uLong>(filteredBytes)) + 16;
}

void pngZlibHeader(unsigned char out[2]) {
  // CMF: deflate with a 32 KiB window; FLG: the fastest level class, no
  // preset dictionary, and the check bits that make CMF * 256 + FLG a
  // multiple of 31.
  const unsigned cmf = 0x78, flevel = 0;
  unsigned flg = flevel << 6;
  flg += 31 - (cmf * 256 + flg) % 31;
  out[0] = static_cast<unsigned char>(cmf);
  out[1] = static_cast<unsigned char>(flg);
}

PngBandCoder::PngBandCoder(int width, PngLayout layout)
    : width_(width), layout_(layout), sourceRowBytes_(pngSourceRowBytes(width, layout)),
      filteredRowBytes_(pngFilteredRowBytes(width, layout)),
      filtered_(filteredRowBytes_ * static_cast<size_t>(pngBandRows(width, layout))),
      zeros_(sourceRowBytes_, 0) {
  // Raw deflate (negative window bits): the writer puts the one zlib header
  // and trailer around the joined bands.
  if (deflateInit2(&stream_, kLevel, Z_DEFLATED, -kWindowBits, kMemLevel, Z_RLE) != Z_OK)
    throw std::bad_alloc();
}

PngBandCoder::~PngBandCoder() {
  deflateEnd(&stream_);
}

void PngBandCoder::filter(const PngBand &band) {
  // The first row of the picture is filtered against a row of zeros, which
  // is filter None.
  const unsigned char *above = band.first ? zeros_.data() : band.rows.data();
  const unsigned char *row = band.rows.data() + sourceRowBytes_;
  unsigned char *out = filtered_.data();
  for (int r = 0; r < band.count; ++r) {
    *out++ = band.first && r == 0 ? 0 : 2;
    if (layout_.depth == 8 && !layout_.bgr) {
      for (size_t i = 0; i < sourceRowBytes_; ++i)
        out[i] = static_cast<unsigned char>(row[i] - above[i]);
    } else if (layout_.depth == 8) {
      // Blue, green, red in; red, green, blue out.
      for (int x = 0; x < width_; ++x) {
        const unsigned char *p = row + 3 * x, *q = above + 3 * x;
        out[3 * x + 0] = static_cast<unsigned char>(p[2] - q[2]);
        out[3 * x + 1] = static_cast<unsigned char>(p[1] - q[1]);
        out[3 * x + 2] = static_cast<unsigned char>(p[0] - q[0]);
      }
    } else {
      // 16-bit samples, most significant byte first.
      for (int i = 0; i < layout_.channels * width_; ++i) {
        uint16_t s, a;
        std::memcpy(&s, row + 2 * i, 2);
        std::memcpy(&a, above + 2 * i, 2);
        out[2 * i + 0] = static_cast<unsigned char>((s >> 8) - (a >> 8));
        out[2 * i + 1] = static_cast<unsigned char>(s - a);
      }
    }
    out += sourceRowBytes_;
    above = row;
    row += sourceRowBytes_;
  }
}

void PngBandCoder::encode(PngBand &band) noexcept {
  band.error = nullptr;
  band.deflatedBytes = 0;
  filter(band);
  const size_t n = filteredRowBytes_ * static_cast<size_t>(band.count);
  band.filteredBytes = n;
  band.adler =
      static_cast<uint32_t>(adler32(adler32(0, Z_NULL, 0), filtered_.data(), static_cast<uInt>(n)));
  if (deflateReset(&stream_) != Z_OK) {
    band.error = "the deflate stream cannot start again";
    return;
  }
  stream_.next_in = filtered_.data();
  stream_.avail_in = static_cast<uInt>(n);
  stream_.next_out = band.deflated.data();
  stream_.avail_out = static_cast<uInt>(band.deflated.size());
  const int result = deflate(&stream_, band.last ? Z_FINISH : Z_FULL_FLUSH);
  // A full flush is complete when it leaves room in the output.
  const bool done = band.last ? result == Z_STREAM_END
                              : result == Z_OK && stream_.avail_in == 0 && stream_.avail_out > 0;
  if (!done) {
    band.error = "a band did not fit the room for its deflated data";
    return;
  }
  band.deflatedBytes = band.deflated.size() - stream_.avail_out;
  uLong crc = crc32(crc32(0, Z_NULL, 0), kIdat, sizeof kIdat);
  if (band.first) {
    unsigned char header[2];
    pngZlibHeader(header);
    crc = crc32(crc, header, sizeof header);
  }
  band.crc = static_cast<uint32_t>(
      crc32(crc, band.deflated.data(), static_cast<uInt>(band.deflatedBytes)));
}

} // namespace qxtex
