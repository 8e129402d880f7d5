// Writes a picture as a 24-bit BMP file: a file header, then a copy of the
// library's DIB layout (a 40-byte info header and rows bottom-up, blue, green,
// red, each padded to 4 bytes). Rows arrive top to bottom and are placed.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace qxtex {

class BmpWriter {
public:
  BmpWriter(FILE *out, int width, int height, std::string origin);
  void writeRow(const unsigned char *bgr);
  void finish();

private:
  FILE *out_;
  int width_, height_, row_ = 0;
  long stride_;
  std::string origin_;
  std::vector<unsigned char> padded_;
};

} // namespace qxtex
