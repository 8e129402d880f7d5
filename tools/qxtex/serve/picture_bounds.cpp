/*
 * Finds a picture's pixel size from its leading bytes, without decoding any pixels. The signature
 * picks one of three parsers, each of which checks bounds before the byte readers index into the
 * view. Nothing is kept between calls, and an unknown signature, a header cut short or a refused
 * size gives nullopt.
 */
#include "picture_bounds.h"

#include <cstdlib>
#include <cstring>

namespace qxtex {
namespace {

// The caller must have checked that at + bytes lies within b. The unsigned cast keeps bytes from
// 0x80 up from sign-extending into v; 01 00 gives 256.
uint32_t bigEndian(std::string_view b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

uint32_t littleEndian(std::string_view b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

std::optional<PictureSize> pngSize(std::string_view b) {
  // The signature, then the IHDR chunk: length 13, "IHDR", width, height.
  if (b.size() < 24 || b.compare(12, 4, "IHDR") != 0) return std::nullopt;
  const uint32_t width = bigEndian(b, 16, 4), height = bigEndian(b, 20, 4);
  // With both sides below 2^31, their product still fits the int64_t in which checkPictureSize
  // multiplies them.
  if (width == 0 || height == 0 || width > 0x7fffffff || height > 0x7fffffff) return std::nullopt;
  return PictureSize{width, height};
}

std::optional<PictureSize> jpegSize(std::string_view b) {
  // Segments after the start of the image, up to the first start of a frame.
  size_t at = 2;
  while (at + 4 <= b.size()) {
    if (static_cast<unsigned char>(b[at]) != 0xff) return std::nullopt;
    const auto marker = static_cast<unsigned char>(b[at + 1]);
    if (marker == 0xff) {
      ++at; // fill bytes
      continue;
    }
    // These markers stand alone, with no length field to skip by.
    if (marker == 0xd8 || (marker >= 0xd0 && marker <= 0xd7) || marker == 0x01) {
      at += 2;
      continue;
    }
    const uint32_t length = bigEndian(b, at + 2, 2);
    if (length < 2) return std::nullopt;
    // C4, C8 and CC fall in the frame range but do not start a frame, so their bytes hold no size.
    const bool frame =
        marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
    if (frame) {
      if (at + 9 > b.size() || length < 7) return std::nullopt;
      const uint32_t height = bigEndian(b, at + 5, 2), width = bigEndian(b, at + 7, 2);
      if (width == 0) return std::nullopt;
      // A height of 0 is given later in the stream; take the largest a
      // JPEG can have.
      return PictureSize{width, height ? height : 65535};
    }
    // The length counts its own two bytes but not the marker: from 2, a length of 16 leads to 20.
    at += 2 + length;
  }
  return std::nullopt;
}

std::optional<PictureSize> bmpSize(std::string_view b) {
  if (b.size() < 26) return std::nullopt;
  const uint32_t header = littleEndian(b, 14, 4);
  // The 12-byte header holds 16-bit sizes, the later ones signed 32-bit sizes.
  if (header == 12) {
    return PictureSize{littleEndian(b, 18, 2), littleEndian(b, 20, 2)};
  }
  if (header < 40 || b.size() < 26) return std::nullopt;
  const auto width = static_cast<int32_t>(littleEndian(b, 18, 4));
  const auto height = static_cast<int32_t>(littleEndian(b, 22, 4));
  // A negative height means rows stored top-down, so -480 is returned as 480.
  if (width <= 0 || height == 0 || height == INT32_MIN) return std::nullopt;
  return PictureSize{width, std::abs(static_cast<int64_t>(height))};
}

} // namespace

std::optional<PictureSize> pictureSize(std::string_view bytes) {
  static const char kPng[] = "\x89PNG\r\n\x1a\n";
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPng, 8) == 0) return pngSize(bytes);
  if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xff &&
      static_cast<unsigned char>(bytes[1]) == 0xd8)
    return jpegSize(bytes);
  if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return bmpSize(bytes);
  return std::nullopt;
}

} // namespace qxtex
