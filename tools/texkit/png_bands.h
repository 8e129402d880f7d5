// The image data of a PNG in bands: rows filtered and deflated a band at a
// time, each band on its own and in any order, so that bands can be encoded on
// many threads and joined into one zlib stream.
//
// A band is a fixed number of whole rows that depends only on the picture's
// width and depth (pngBandRows), never on the threads, so the file is the same
// bytes however many threads encode it. Every band is raw deflate with a
// stream of its own: all but the last end with a full flush, which leaves them
// byte-aligned and not final, so that they join one behind the other; the last
// ends the stream. The first row of the picture is filtered None, every other
// row Up (its bytes less those of the row above), which costs one subtraction
// a byte; the deflate matches runs only (Z_RLE), which is much faster than a
// search of the window and, behind the Up filter, compresses as well as the
// low levels of the full search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <zlib.h>

namespace qxtex {

// The samples of a PNG's pixels and how its source rows hold them: depth 8 or
// 16 bits, 1 (grey), 3 (RGB) or 4 (RGBA) channels; 8-bit RGB rows may come in
// the library's DIB order (blue, green, red), all others come in the PNG's
// order (16-bit samples in the machine's byte order). A depth alone is the
// picture's RGB, 8-bit from the DIB.
struct PngLayout {
  int depth = 8, channels = 3;
  bool bgr = true;
  PngLayout(int d = 8) : depth(d), bgr(d == 8) {}
  PngLayout(int d, int c, bool fromDib) : depth(d), channels(c), bgr(fromDib) {}
  // The PNG colour type: grey, RGB or RGBA.
  int colourType() const { return channels == 1 ? 0 : channels == 4 ? 6 : 2; }
  size_t pixelBytes() const { return static_cast<size_t>(channels) * (depth / 8); }
};

// The rows of each band of a picture width pixels wide.
int pngBandRows(int width, PngLayout layout);

// The bytes of one filtered row: the filter type and the samples.
size_t pngFilteredRowBytes(int width, PngLayout layout);

// The rows of one band on their way to deflated data.
struct PngBand {
  // In: the row above the band (unused in the first band) and then the band's
  // rows, each of sourceRowBytes in the writer's source layout (8-bit blue,
  // green, red; 16-bit red, green, blue in the machine's byte order).
  std::vector<unsigned char> rows;
  int count = 0;      // rows of the band in rows, after the row above
  bool first = false; // holds the first row of the picture
  bool last = false;  // holds its last row: ends the stream

  // Out: the deflated data, the Adler-32 of the filtered bytes and how many
  // there were, the CRC-32 of "IDAT" and the deflated data, and what went
  // wrong (null: nothing).
  std::vector<unsigned char> deflated;
  size_t deflatedBytes = 0;
  uint32_t adler = 1;
  size_t filteredBytes = 0;
  uint32_t crc = 0;
  const char *error = nullptr;
};

// What one thread needs to encode bands: a deflate stream that is reset for
// each band and room for a band's filtered rows. It stays where it was made
// (zlib's state points back at the stream).
class PngBandCoder {
public:
  // Throws std::bad_alloc when memory runs out.
  PngBandCoder(int width, PngLayout layout);
  ~PngBandCoder();
  PngBandCoder(const PngBandCoder &) = delete;
  PngBandCoder &operator=(const PngBandCoder &) = delete;

  // Filters and deflates band; sets its outputs, band.error on a failure.
  // Does not throw.
  void encode(PngBand &band) noexcept;

private:
  void filter(const PngBand &band);

  int width_;
  PngLayout layout_;
  size_t sourceRowBytes_, filteredRowBytes_;
  z_stream stream_{};
  std::vector<unsigned char> filtered_;
  std::vector<unsigned char> zeros_; // the row above the picture's first
};

// The byte count of a source row.
size_t pngSourceRowBytes(int width, PngLayout layout);

// The room a band's deflated data can need at most.
size_t pngDeflatedBound(size_t filteredBytes);

// The two bytes of the zlib header in front of the joined bands.
void pngZlibHeader(unsigned char out[2]);

} // namespace qxtex
