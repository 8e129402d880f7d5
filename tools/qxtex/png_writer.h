// Writes a picture as PNG row by row: 8-bit RGB from rows in the layout of
// the library's DIB block (3 bytes per pixel, blue, green, red), or 16-bit
// RGB from rows of 16-bit red, green, blue values.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct png_struct_def;
struct png_info_def;

namespace qxtex {

class PngWriter {
public:
  // Starts a PNG of width x height pixels of `depth` bits per channel (8 or
  // 16) on out; origin names the file in errors.
  PngWriter(FILE *out, int width, int height, std::string origin, int depth = 8);
  ~PngWriter();
  PngWriter(const PngWriter &) = delete;
  PngWriter &operator=(const PngWriter &) = delete;

  // The next row, top to bottom: width pixels of blue, green, red.
  void writeRow(const unsigned char *bgr);
  // The next row of a 16-bit PNG: width pixels of red, green, blue.
  void writeRow16(const uint16_t *rgb);
  // Ends the PNG after the last row.
  void finish();

private:
  png_struct_def *png_ = nullptr;
  png_info_def *info_ = nullptr;
  std::string origin_;
  std::string error_;
};

} // namespace qxtex
