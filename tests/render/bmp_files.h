// Picture files for the tests: BMP bytes of every bit count and header form
// built from a description, a temporary working directory to write them into,
// and the colour a decoded pixel should have.
#pragma once

#include "render/bmp_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace qx::test {

struct Bgr {
  uint8_t blue, green, red;
  bool operator==(const Bgr &) const = default;
};

inline std::ostream &operator<<(std::ostream &out, const Bgr &c) {
  return out << "(b " << int{c.blue} << ", g " << int{c.green} << ", r " << int{c.red} << ")";
}

inline Bgr toBgr(DibColor c) {
  return {c.blue, c.green, c.red};
}

// What a file holds. Fields are written as given, so that damaged files are
// made by setting one of them wrong.
struct BmpRecipe {
  bool fileHeader = true;
  // 12 writes the core header, 16 the short OS/2 one, 52, 56, 64, 108 and
  // 124 the larger headers (their fields after the first 40 zero but for the
  // masks); any other value a 40-byte one.
  uint32_t headerSize = 40;
  int32_t width = 1;
  int32_t height = 1; // written negative, rows top first, when topDown
  bool topDown = false;
  uint16_t bitCount = 24;
  uint32_t compression = 0;
  uint32_t imageSize = 0;
  uint32_t coloursUsed = 0;
  // Red, green, blue (and alpha) masks: after a 40-byte header, inside the
  // headers of 52 bytes and more.
  std::vector<uint32_t> masks;
  std::vector<Bgr> palette;     // the colour table, in the header's entry size
  uint32_t gap = 0;             // bytes between the table and the rows
  bool writeBitsOffset = true;  // point the bits offset at the rows (else 0)
  std::vector<uint32_t> pixels; // top row first: an index, 0xRRGGBB for 24 bits, the value else
  std::vector<uint8_t> codes;   // pixel data written as it is instead of the rows (run lengths)
};

// The value's low bytes, little-endian; bytes past its four are zero.
inline void put(std::vector<uint8_t> &out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(i < 4 ? static_cast<uint8_t>(v >> (8 * i)) : 0);
}

inline bool coreHeader(const BmpRecipe &s) {
  return s.headerSize == 12;
}

// Bytes the header takes in the file.
inline size_t headerBytes(const BmpRecipe &s) {
  switch (s.headerSize) {
  case 12:
  case 16:
  case 52:
  case 56:
  case 64:
  case 108:
  case 124:
    return s.headerSize;
  default:
    return 40 + 4 * s.masks.size();
  }
}

// Offset of the first pixel row in the file the recipe describes.
inline size_t rowsOffset(const BmpRecipe &s) {
  size_t entry = coreHeader(s) ? 3 : 4;
  return (s.fileHeader ? 14 : 0) + headerBytes(s) + entry * s.palette.size() + s.gap;
}

inline std::vector<uint8_t> makeBmp(const BmpRecipe &s) {
  std::vector<uint8_t> out;
  const bool core = coreHeader(s);
  if (s.fileHeader) {
    put(out, 0x4D42, 2);
    put(out, 0, 4); // file size: not used
    put(out, 0, 4); // reserved
    put(out, s.writeBitsOffset ? static_cast<uint32_t>(rowsOffset(s)) : 0, 4);
  }
  const size_t headerAt = out.size();
  put(out, s.headerSize, 4);
  const uint32_t height = static_cast<uint32_t>(s.topDown ? -s.height : s.height);
  if (core) {
    put(out, static_cast<uint32_t>(s.width), 2);
    put(out, height, 2);
    put(out, 1, 2);
    put(out, s.bitCount, 2);
  } else {
    put(out, static_cast<uint32_t>(s.width), 4);
    put(out, height, 4);
    put(out, 1, 2);
    put(out, s.bitCount, 2);
    if (s.headerSize != 16) {
      put(out, s.compression, 4);
      put(out, s.imageSize, 4);
      put(out, 2835, 4);
      put(out, 2835, 4);
      put(out, s.coloursUsed, 4);
      put(out, 0, 4);
    }
    // The masks of the larger headers lie inside them; those of a 40-byte
    // header follow it.
    if (s.headerSize != 64)
      for (uint32_t mask : s.masks) put(out, mask, 4);
    while (out.size() < headerAt + headerBytes(s)) out.push_back(0);
  }
  for (const Bgr &c : s.palette) {
    out.push_back(c.blue);
    out.push_back(c.green);
    out.push_back(c.red);
    if (!core) out.push_back(0x5A); // reserved
  }
  out.insert(out.end(), s.gap, 0xA5);
  if (!s.codes.empty()) {
    out.insert(out.end(), s.codes.begin(), s.codes.end());
    return out;
  }
  // Rows bottom first (top first for top-down files), padded to 4 bytes with
  // a filler that no decoder should show.
  const int32_t w = s.width, h = s.height;
  for (int32_t i = 0; i < h && !s.pixels.empty(); ++i) {
    const int32_t row = s.topDown ? i : h - 1 - i;
    std::vector<uint8_t> line;
    for (int32_t col = 0; col < w; ++col) {
      uint32_t v = s.pixels[static_cast<size_t>(row) * w + col];
      switch (s.bitCount) {
      case 1:
        if (col % 8 == 0) line.push_back(0);
        line.back() |= static_cast<uint8_t>((v & 1) << (7 - col % 8));
        break;
      case 4:
        if (col % 2 == 0)
          line.push_back(static_cast<uint8_t>((v & 15) << 4));
        else
          line.back() |= static_cast<uint8_t>(v & 15);
        break;
      case 8:
        line.push_back(static_cast<uint8_t>(v));
        break;
      case 24:
        put(line, v, 3);
        break;
      default: // 16, 32, ...: the value's low bytes
        put(line, v, s.bitCount / 8);
        break;
      }
    }
    while (line.size() % 4) line.push_back(0xEE);
    out.insert(out.end(), line.begin(), line.end());
  }
  return out;
}

// A channel of a 16- or 32-bit pixel: the bits under the mask, scaled to
// 0..255 and rounded to the nearest.
inline uint8_t maskedChannel(uint32_t v, uint32_t mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (!(mask >> shift & 1)) ++shift;
  const double max = mask >> shift, value = (v & mask) >> shift;
  return static_cast<uint8_t>(std::floor(value * 255.0 / max + 0.5));
}

// The masks a 16- or 32-bit recipe is read with: its own, or 5-5-5 and
// 8-8-8 when uncompressed.
inline std::vector<uint32_t> masksOf(const BmpRecipe &s) {
  if (s.compression == 3 || s.compression == 6) return s.masks;
  if (s.bitCount == 16) return {0x7C00, 0x03E0, 0x001F};
  return {0xFF0000, 0xFF00, 0xFF};
}

// Colour the pixel at (row, col) of the recipe should decode to.
inline Bgr expectedPixel(const BmpRecipe &s, int32_t row, int32_t col) {
  uint32_t v = s.pixels[static_cast<size_t>(row) * s.width + col];
  if (s.bitCount == 24) return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)};
  if (s.bitCount == 16 || s.bitCount == 32) {
    const std::vector<uint32_t> m = masksOf(s);
    return {maskedChannel(v, m[2]), maskedChannel(v, m[1]), maskedChannel(v, m[0])};
  }
  if (s.bitCount != 1 && s.bitCount != 4 && s.bitCount != 8) return {0, 0, 0};
  size_t colours = s.coloursUsed ? s.coloursUsed : size_t{1} << s.bitCount;
  if (v >= colours || v >= s.palette.size()) return {0, 0, 0};
  return s.palette[v];
}

// A deterministic palette of n entries, each unlike black and unlike the
// others.
inline std::vector<Bgr> makePalette(size_t n) {
  std::vector<Bgr> p;
  for (size_t i = 0; i < n; ++i)
    p.push_back(
        {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7 + 1)});
  return p;
}

// Pixels of a width x height picture: indices that reach the table's last
// entry, or 24-bit colours.
inline std::vector<uint32_t> makePixels(int32_t width, int32_t height, uint16_t bitCount) {
  std::vector<uint32_t> px;
  uint32_t seed = 12345;
  for (int32_t i = 0; i < width * height; ++i) {
    seed = seed * 1103515245u + 12345u;
    uint32_t v = seed >> 8;
    if (bitCount <= 8)
      v = i == 0 ? (1u << bitCount) - 1 : v % (1u << bitCount);
    else if (bitCount == 16)
      v &= 0xFFFF;
    else if (bitCount == 32)
      v = v * 2654435761u;
    else
      v &= 0xFFFFFF;
    px.push_back(v);
  }
  return px;
}

// Runs each test in a fresh directory, made current so that the relative
// names of the tests land there.
class TempDirectory {
public:
  TempDirectory() {
    char *cwd = getcwd(nullptr, 0);
    saved_ = cwd ? cwd : "";
    std::free(cwd);
    const char *tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/qx_pictures_XXXXXX";
    if (mkdtemp(templ.data())) dir_ = templ;
    ok_ = !dir_.empty() && chdir(dir_.c_str()) == 0;
  }
  ~TempDirectory() {
    if (!saved_.empty() && chdir(saved_.c_str()) != 0) std::abort();
    if (!dir_.empty()) {
      int rc = std::system(("rm -rf '" + dir_ + "'").c_str());
      (void)rc;
    }
  }
  bool ok() const { return ok_; }

private:
  std::string saved_, dir_;
  bool ok_ = false;
};

inline void writeFile(const std::string &name, const std::vector<uint8_t> &bytes) {
  FILE *f = std::fopen(name.c_str(), "wb");
  ASSERT_NE(f, nullptr) << name;
  const size_t written = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  ASSERT_EQ(written, bytes.size()) << name;
}

} // namespace qx::test
