// Writes a picture as PNG row by row: 8-bit RGB from rows in the layout of
// the library's DIB block (3 bytes per pixel, blue, green, red), or 16-bit
// RGB from rows of 16-bit red, green, blue values. The file holds IHDR, for
// a colour picture sRGB (rendering intent perceptual) and gAMA (the sRGB
// curve's approximate gamma, for readers that know no sRGB chunk), the image
// data in IDAT chunks, one a band of rows (png_bands.h) encoded on many
// threads while the rows arrive, and IEND. Its bytes depend on the pixels
// alone, never on the threads.
#pragma once

#include "png_bands.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace qxtex {

class PngBandPool;

class PngWriter {
public:
  // Starts a PNG of width x height pixels of `depth` bits per channel (8 or
  // 16) on out, encoded on `threads` threads (0: one per core); origin names
  // the file in errors. A colour picture says its values are sRGB; a data
  // map (colour false: normals, heights, alpha) carries no colour chunk, so
  // that no reader transforms its values. Throws a ToolError.
  PngWriter(FILE *out, int width, int height, std::string origin, PngLayout layout = 8,
            int threads = 0, bool colour = true);
  // A writer not finished stops its threads and leaves the file incomplete.
  ~PngWriter();
  PngWriter(const PngWriter &) = delete;
  PngWriter &operator=(const PngWriter &) = delete;

  // The next row, top to bottom: width pixels of blue, green, red.
  void writeRow(const unsigned char *bgr);
  // The next row of a 16-bit PNG: width pixels of red, green, blue.
  void writeRow16(const uint16_t *rgb);
  // The next row in the layout's order, for a layout not from the DIB.
  void writeSamples(const void *row);
  // Ends the PNG after the last row; the bytes still buffered in out are the
  // caller's to flush.
  void finish();

  // The threads that encode (0: the thread that writes the rows).
  int threads() const;

private:
  void addRow(const void *row);
  void handOver();
  void writeOldest();
  void put(const void *data, size_t n);
  void putChunk(const char type[4], const unsigned char *data, size_t n);
  [[noreturn]] void writeFailed();

  FILE *out_;
  int width_, height_;
  PngLayout layout_;
  int bandRows_, rowsIn_ = 0, rowsInBand_ = 0;
  size_t rowBytes_;
  std::string origin_;
  std::unique_ptr<PngBandPool> pool_;
  uint32_t adler_ = 1; // of the image data written so far
};

// The bytes of a PNG, width x height of layout, written in memory by rows
// with the writer it is given (encoded on `threads` threads, 0: one per
// core); throws a ToolError naming origin.
std::string pngBytes(int width, int height, const std::string &origin, PngLayout layout,
                     int threads, bool colour, const std::function<void(PngWriter &)> &rows);

} // namespace qxtex
