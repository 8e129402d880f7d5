// What the png and jpeg targets share: qxtex's picture readers given the
// input's bytes under a small bound, and from a file under the same bound,
// which must answer the same; pixels within the bound and their contract,
// every sample read; then the pixels taken into a picture block by the
// library and laid onto a map, as a drawing would. The two targets differ in
// their seeds.
#pragma once

#include "fuzz_target.h"

#include "picture_readers.h"
#include "render/bmp_reader.h"
#include "render/picture_reader.h"
#include "render/pictures.h"
#include "render/pixmap.h"

#include <cstring>
#include <string>

namespace qxfuzz {

inline bool givesPixels(int16_t answer) {
  return answer == 0 || answer == QXE_PICTURE_TRUNCATED;
}

inline uint64_t checksum(const QXE_PicturePixels &p) {
  uint64_t sum = 0;
  const auto *rows = static_cast<const unsigned char *>(p.samples);
  const int64_t row = int64_t{p.width} * p.channels * (p.depth / 8);
  for (int32_t y = 0; y < p.height; ++y)
    for (int64_t i = 0; i < row; ++i) sum = sum * 31 + rows[y * p.stride + i];
  return sum;
}

inline void fuzzPictureReaders(const uint8_t *data, size_t size) {
  startLibrary();
  // Small enough for the fuzzer's memory limit, large enough for the seeds.
  QXE_PictureBound bound;
  bound.maxWidth = 2048;
  bound.maxHeight = 2048;
  bound.maxBytes = uint64_t{16} << 20;
  QXE_PicturePixels fromBytes, fromFile;
  const int16_t answer = qxtex::readPictureBytes(data, size, &bound, &fromBytes);
  static const std::string path = tempPath("picture");
  writeFile(path, data, size);
  const int16_t fileAnswer = qxtex::readPicture(path.c_str(), &bound, &fromFile, nullptr);
  QXF_CHECK(answer == fileAnswer, "the bytes and their file give the same answer");
  QXF_CHECK(answer == 0 || answer == QXE_PICTURE_TRUNCATED ||
                answer == QXE_PICTURE_UNKNOWN_FORMAT || answer == QXE_PICTURE_TOO_LARGE ||
                answer == QXE_PICTURE_UNSUPPORTED || answer == QXE_PICTURE_DAMAGED ||
                answer == QXE_PICTURE_NO_MEMORY,
            "a reader answers one of its answers");
  if (!givesPixels(answer)) {
    QXF_CHECK(fromBytes.samples == nullptr && fromBytes.owner == nullptr,
              "a failure hands over nothing");
    return;
  }
  QXF_CHECK(fromBytes.width >= 1 && fromBytes.width <= bound.maxWidth && fromBytes.height >= 1 &&
                fromBytes.height <= bound.maxHeight,
            "pixels within the bound's sides");
  QXF_CHECK(static_cast<uint64_t>(fromBytes.height) * static_cast<uint64_t>(fromBytes.stride) <=
                bound.maxBytes,
            "pixels within the bound's bytes");
  QXF_CHECK(fromBytes.width == fromFile.width && fromBytes.height == fromFile.height &&
                fromBytes.channels == fromFile.channels && fromBytes.depth == fromFile.depth &&
                checksum(fromBytes) == checksum(fromFile),
            "the bytes and their file give the same pixels");
  {
    MemoryBalance balance(size, int64_t{1} << 20);
    int16_t reason = 0;
    unsigned char *dib = qx::dibFromPixels(fromBytes, bound, &reason);
    QXF_CHECK(dib != nullptr || reason == QXE_PICTURE_NO_MEMORY,
              "the library takes every picture a reader gives");
    if (qx::PixMap *map = qx::pixmapNew(7, 5)) {
      for (int16_t mapping = 0; mapping < 3; ++mapping) qx::mapPicture(map, dib, mapping);
      qx::pixmapFree(map);
    }
    qx::freeDib(dib);
  }
  qxtex::releasePicture(&fromBytes, nullptr);
  qxtex::releasePicture(&fromFile, nullptr);
}

} // namespace qxfuzz
