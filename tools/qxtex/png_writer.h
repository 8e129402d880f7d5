// Writes a picture as PNG (8-bit RGB) row by row from rows in the layout of
// the library's DIB block: 3 bytes per pixel, blue, green, red.
#pragma once

#include <cstdio>
#include <string>

struct png_struct_def;
struct png_info_def;

namespace qxtex {

class PngWriter {
public:
  // Starts a PNG of width x height pixels on out; origin names the file in errors.
  PngWriter(FILE *out, int width, int height, std::string origin);
  ~PngWriter();
  PngWriter(const PngWriter &) = delete;
  PngWriter &operator=(const PngWriter &) = delete;

  // The next row, top to bottom: width pixels of blue, green, red.
  void writeRow(const unsigned char *bgr);
  // Ends the PNG after the last row.
  void finish();

private:
  png_struct_def *png_ = nullptr;
  png_info_def *info_ = nullptr;
  std::string origin_;
  std::string error_;
};

} // namespace qxtex
