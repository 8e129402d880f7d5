// The host's picture readers, of paths and of bytes, and the conversion of
// their pixels.
//
// Samples become 8 bits by rounding to the nearest: (v * 255 + max / 2) /
// max, exact for 8-bit samples. Alpha is composited over black in the same
// step, v * a * 255 / (max * max) rounded, so that a transparent pixel draws
// black, as the parts of a picture map that a picture does not cover do.
// Everything is integer arithmetic: the same bytes on every compiler.

#include "render/picture_reader.h"

#include "render/bmp_reader.h"

#include <cstring>
#include <mutex>

namespace qx {
namespace {

// A reader of paths (Proc QXE_PictureReaderProc) or of bytes.
template <typename Proc> struct Reader {
  Proc read = nullptr;
  QXE_PictureReleaseProc release = nullptr;
  void *context = nullptr;
};

std::mutex gReaderLock;
Reader<QXE_PictureReaderProc> gReader;
Reader<QXE_PictureBytesReaderProc> gBytesReader;

template <typename Proc> Reader<Proc> current(const Reader<Proc> &reader) {
  const std::lock_guard<std::mutex> hold(gReaderLock);
  return reader;
}

template <typename Proc>
void set(Reader<Proc> &reader, Proc read, QXE_PictureReleaseProc release, void *context) {
  const std::lock_guard<std::mutex> hold(gReaderLock);
  reader = read ? Reader<Proc>{read, release, context} : Reader<Proc>{};
}

// The answers a reader may give; anything else is its fault.
bool knownFailure(int16_t answer) {
  switch (answer) {
  case QXE_PICTURE_UNKNOWN_FORMAT:
  case QXE_PICTURE_TOO_LARGE:
  case QXE_PICTURE_UNSUPPORTED:
  case QXE_PICTURE_DAMAGED:
  case QXE_PICTURE_NO_MEMORY:
  case QXE_PICTURE_NOT_FOUND:
  case QXE_PICTURE_NOT_A_FILE:
  case QXE_PICTURE_UNREADABLE:
    return true;
  default:
    return false;
  }
}

uint32_t sampleAt(const unsigned char *p, bool wide) {
  if (!wide) return *p;
  uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// A sample of 0..max as 8 bits, rounded to the nearest.
uint8_t toByte(uint32_t v, uint32_t max) {
  return static_cast<uint8_t>((uint64_t{v} * 255 + max / 2) / max);
}

// A sample under alpha a, both 0..max, composited over black as 8 bits.
uint8_t overBlack(uint32_t v, uint32_t a, uint32_t max) {
  const uint64_t whole = uint64_t{max} * max;
  return static_cast<uint8_t>((uint64_t{v} * a * 255 + whole / 2) / whole);
}

} // namespace

QXE_PictureBound pictureBound() {
  QXE_PictureBound bound;
  bound.maxWidth = kPictureSideMax;
  bound.maxHeight = kPictureSideMax;
  bound.maxBytes = uint64_t{4} * kPictureSideMax * kPictureSideMax;
  return bound;
}

void setPictureReader(QXE_PictureReaderProc read, QXE_PictureReleaseProc release, void *context) {
  set(gReader, read, release, context);
}

void setPictureBytesReader(QXE_PictureBytesReaderProc read, QXE_PictureReleaseProc release,
                           void *context) {
  set(gBytesReader, read, release, context);
}

bool pictureReaderSet() {
  return current(gReader).read != nullptr;
}

unsigned char *dibFromPixels(const QXE_PicturePixels &pixels, const QXE_PictureBound &bound,
                             int16_t *reason) {
  *reason = QXE_PICTURE_BAD_READER;
  const int32_t width = pixels.width, height = pixels.height, channels = pixels.channels;
  if (!pixels.samples || width < 1 || height < 1 || width > bound.maxWidth ||
      height > bound.maxHeight || width > kPictureSideMax || height > kPictureSideMax)
    return nullptr;
  if (channels < 1 || channels > 4 || (pixels.depth != 8 && pixels.depth != 16)) return nullptr;
  const bool wide = pixels.depth == 16;
  const int64_t sampleBytes = wide ? 2 : 1;
  const int64_t rowSamples = int64_t{width} * channels * sampleBytes;
  // Both factors are bounded: width, height and channels above, the stride
  // here, so the products cannot overflow.
  if (pixels.stride < rowSamples || pixels.stride > int64_t{1} << 40) return nullptr;
  const auto span = static_cast<uint64_t>(int64_t{height - 1} * pixels.stride + rowSamples);
  if (span > bound.maxBytes) return nullptr;

  int64_t rowBytes = 0;
  unsigned char *rows = nullptr;
  unsigned char *block = newTopDownDib24(width, height, &rows, &rowBytes);
  if (!block) {
    *reason = QXE_PICTURE_NO_MEMORY;
    return nullptr;
  }
  const uint32_t max = wide ? 0xFFFF : 0xFF;
  const bool alpha = channels == 2 || channels == 4;
  const int32_t colours = channels >= 3 ? 3 : 1;
  const auto *from = static_cast<const unsigned char *>(pixels.samples);
  for (int32_t y = 0; y < height; ++y) {
    const unsigned char *in = from + int64_t{y} * pixels.stride;
    unsigned char *out = rows + int64_t{y} * rowBytes;
    for (int32_t x = 0; x < width; ++x, in += channels * sampleBytes, out += 3) {
      uint8_t rgb[3];
      const uint32_t a = alpha ? sampleAt(in + colours * sampleBytes, wide) : max;
      for (int32_t c = 0; c < 3; ++c) {
        const uint32_t v = sampleAt(in + (colours == 3 ? c : 0) * sampleBytes, wide);
        rgb[c] = alpha ? overBlack(v, a, max) : toByte(v, max);
      }
      // The block holds blue, green, red.
      out[0] = rgb[2];
      out[1] = rgb[1];
      out[2] = rgb[0];
    }
  }
  *reason = 0;
  return block;
}

namespace {

// Asks the reader for the picture, read(bound, pixels, context) calling it
// with what it reads, and takes its answer: both readers keep one contract.
template <typename Proc, typename Read>
unsigned char *readThrough(const Reader<Proc> &reader, Read read, int16_t *reason) {
  if (!reader.read) {
    *reason = QXE_PICTURE_NOT_BMP;
    return nullptr;
  }
  const QXE_PictureBound bound = pictureBound();
  QXE_PicturePixels pixels;
  std::memset(&pixels, 0, sizeof pixels);
  const int16_t answer = read(&bound, &pixels, reader.context);
  if (answer != 0 && answer != QXE_PICTURE_TRUNCATED) {
    *reason = knownFailure(answer) ? answer : QXE_PICTURE_BAD_READER;
    return nullptr;
  }
  unsigned char *block = dibFromPixels(pixels, bound, reason);
  if (reader.release) reader.release(&pixels, reader.context);
  if (block) *reason = answer;
  return block;
}

} // namespace

unsigned char *readThroughPictureReader(const char *path, int16_t *reason) {
  const auto reader = current(gReader);
  return readThrough(
      reader,
      [&](const QXE_PictureBound *bound, QXE_PicturePixels *pixels, void *context) {
        return reader.read(path, bound, pixels, context);
      },
      reason);
}

unsigned char *readBytesThroughPictureReader(const void *bytes, size_t size, int16_t *reason) {
  static const unsigned char kNoBytes[1] = {};
  const auto reader = current(gBytesReader);
  return readThrough(
      reader,
      [&](const QXE_PictureBound *bound, QXE_PicturePixels *pixels, void *context) {
        return reader.read(bytes ? bytes : kNoBytes, bytes ? size : 0, bound, pixels, context);
      },
      reason);
}

} // namespace qx
