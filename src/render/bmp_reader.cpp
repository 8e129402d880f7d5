// BMP decoding: the optional 14-byte file header, the 40-byte info header or
// the 12-byte core header, the colour table and the pixel rows.
//
// Every byte of the input is read through one bounded cursor, and every size
// a header asks for is checked against the picture limits before anything is
// allocated. The block holds no more of the rows than the input has: extra
// image bytes the header announces are not kept, and rows the input lacks
// are not stored but read as zero, so that a short file cannot make the
// reader take memory for rows it does not hold.

#include "render/bmp_reader.h"

#include "persist/platform_file.h"
#include "render/pixmap.h"
#include "support/memory.h"

#include <algorithm>
#include <cstring>

namespace qx {
namespace {

constexpr size_t kFileHeaderBytes = 14;
constexpr uint32_t kInfoHeaderBytes = 40;
constexpr uint32_t kCoreHeaderBytes = 12;
constexpr uint32_t kColoursMax = 256;
// File header, info header and a full colour table: no header field or table
// entry lies beyond these first bytes of a file.
constexpr size_t kHeaderSpan = kFileHeaderBytes + kInfoHeaderBytes + 4 * kColoursMax;
// Bytes of the largest rows a picture may have: 24 bits, both sides at their
// limit, each row padded to 4 bytes.
constexpr int64_t kRowsBytesMax = (3 * int64_t{kPictureSideMax} + 3) / 4 * 4 * kPictureSideMax;
static_assert(kRowsBytesMax <= UINT32_MAX);
// Largest piece handed to one chunked read (its count is 32-bit).
constexpr size_t kReadSpan = size_t{1} << 30;

// Offsets in the 40-byte info header.
constexpr size_t kWidthAt = 4, kHeightAt = 8, kPlanesAt = 12, kBitCountAt = 14, kCompressionAt = 16,
                 kImageSizeAt = 20, kXResolutionAt = 24, kYResolutionAt = 28, kColoursUsedAt = 32,
                 kColoursImportantAt = 36;

// A read-only cursor over outside bytes. A read past the end answers zero
// and leaves the cursor failed, so a caller checks ok() once after a group of
// reads.
struct ByteCursor {
  const uint8_t *data;
  size_t size;
  size_t position = 0;
  bool failed = false;

  // The next n bytes, or null (and failed) when fewer remain.
  const uint8_t *take(size_t n) {
    if (failed || n > size - position) {
      failed = true;
      return nullptr;
    }
    const uint8_t *at = data + position;
    position += n;
    return at;
  }
  void seek(size_t at) {
    if (at > size)
      failed = true;
    else
      position = at;
  }
  uint16_t u16() {
    const uint8_t *p = take(2);
    return p ? static_cast<uint16_t>(p[0] | p[1] << 8) : 0;
  }
  uint32_t u32() {
    const uint8_t *p = take(4);
    return p ? static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                   static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24
             : 0;
  }
  int32_t i32() { return static_cast<int32_t>(u32()); }
  bool ok() const { return !failed; }
};

uint32_t get32(const unsigned char *p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t get16(const unsigned char *p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

void put32(unsigned char *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

void put16(unsigned char *p, uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}

// Colour-table entries when the header gives no count: a full table for the
// indexed bit counts, none otherwise.
uint32_t defaultColours(uint16_t bitCount) {
  switch (bitCount) {
  case 1:
    return 2;
  case 4:
    return 16;
  case 8:
    return 256;
  default:
    return 0;
  }
}

// Most entries a table may have: as many as the indices of the bit count
// reach; a picture of another bit count never indexes its table, which may
// still hold up to 256 entries.
uint32_t maxColours(uint16_t bitCount) {
  uint32_t n = defaultColours(bitCount);
  return n ? n : kColoursMax;
}

// Bytes of one stored row of the bit counts whose pixels are decoded; 0 for
// the others, whose rows are not kept.
int64_t decodedRowBytes(int32_t bitCount, int32_t width) {
  switch (bitCount) {
  case 1:
  case 4:
  case 8:
  case 24:
    return rowBytesFor(bitCount, width);
  default:
    return 0;
  }
}

// What a header says, checked: the info header as the block holds it, where
// the colour table lies and where the rows begin.
struct BmpLayout {
  unsigned char info[kInfoHeaderBytes];
  const uint8_t *table; // in the input
  uint32_t colours;     // entries of the table
  uint32_t entryBytes;  // 4, or 3 for a core header
  uint64_t rowsAt;      // offset of the first row in the input; may lie past its end
  size_t rowsBytes;     // bytes the block keeps for the rows
};

// Reads and checks the headers and finds the colour table. Reads nothing
// beyond the first kHeaderSpan bytes.
bool parseHeader(const uint8_t *data, size_t size, BmpLayout *layout) {
  // Even the shortest picture holds as many bytes as a file header.
  if (size < kFileHeaderBytes) return false;
  ByteCursor in{data, size};
  uint32_t bitsOffset = 0;
  if (data[0] == 'B' && data[1] == 'M') {
    in.seek(10);
    bitsOffset = in.u32();
  }
  const uint32_t headerSize = in.u32();
  int32_t width, height;
  uint16_t planes, bitCount;
  uint32_t compression = 0, imageSize = 0, xResolution = 0, yResolution = 0, used = 0,
           important = 0;
  uint32_t entryBytes = 4;
  if (headerSize == kInfoHeaderBytes) {
    width = in.i32();
    height = in.i32();
    planes = in.u16();
    bitCount = in.u16();
    compression = in.u32();
    imageSize = in.u32();
    xResolution = in.u32();
    yResolution = in.u32();
    used = in.u32();
    important = in.u32();
  } else if (headerSize == kCoreHeaderBytes) {
    width = in.u16();
    height = in.u16();
    planes = in.u16();
    bitCount = in.u16();
    entryBytes = 3;
  } else {
    return false;
  }
  if (!in.ok() || compression != 0) return false;
  // Rows are stored bottom-up only; a negative height (top-down rows) and
  // a picture without pixels are refused, and so is one larger than a pixel
  // map may be.
  if (width < 1 || height < 1 || width > kPictureSideMax || height > kPictureSideMax) return false;
  const uint32_t colours = used ? used : defaultColours(bitCount);
  if (colours > maxColours(bitCount)) return false;
  // Within the limits the rows take at most kRowsBytesMax: no overflow, and
  // the count fits the header's 32-bit field.
  const int64_t rowsBytes = decodedRowBytes(bitCount, width) * height;
  if (imageSize != 0 && imageSize < rowsBytes) return false;
  const uint8_t *table = in.take(size_t{colours} * entryBytes);
  if (!table) return false;

  unsigned char *info = layout->info;
  std::memset(info, 0, sizeof layout->info);
  put32(info, kInfoHeaderBytes);
  put32(info + kWidthAt, static_cast<uint32_t>(width));
  put32(info + kHeightAt, static_cast<uint32_t>(height));
  put16(info + kPlanesAt, planes);
  put16(info + kBitCountAt, bitCount);
  put32(info + kCompressionAt, 0);
  put32(info + kImageSizeAt, static_cast<uint32_t>(rowsBytes));
  put32(info + kXResolutionAt, xResolution);
  put32(info + kYResolutionAt, yResolution);
  put32(info + kColoursUsedAt, colours);
  put32(info + kColoursImportantAt, headerSize == kCoreHeaderBytes ? colours : important);
  layout->table = table;
  layout->colours = colours;
  layout->entryBytes = entryBytes;
  // The bits offset counts from the start of the file; 0 means the rows
  // follow the colour table.
  layout->rowsAt = bitsOffset ? bitsOffset : in.position;
  layout->rowsBytes = static_cast<size_t>(rowsBytes);
  return true;
}

// Bytes of the rows that an input of `size` bytes holds.
size_t heldRowBytes(const BmpLayout &layout, uint64_t size) {
  return layout.rowsAt < size ? std::min<uint64_t>(size - layout.rowsAt, layout.rowsBytes) : 0;
}

// The zero-filled picture block with its header and colour table written,
// room for `held` bytes of the rows and the image size saying so; null when
// memory runs out.
unsigned char *newBlock(const BmpLayout &layout, size_t held) {
  const size_t bytes = kInfoHeaderBytes + size_t{4} * layout.colours + held;
  auto *block = static_cast<unsigned char *>(PlatformAlloc(bytes, true));
  if (!block) return nullptr;
  std::memcpy(block, layout.info, kInfoHeaderBytes);
  put32(block + kImageSizeAt, static_cast<uint32_t>(held));
  unsigned char *entry = block + kInfoHeaderBytes;
  const uint8_t *from = layout.table;
  for (uint32_t i = 0; i < layout.colours; ++i, entry += 4, from += layout.entryBytes) {
    // A core table's 3-byte entries get a zero reserved byte.
    std::memcpy(entry, from, layout.entryBytes);
  }
  return block;
}

unsigned char *rowsOf(unsigned char *block, const BmpLayout &layout) {
  return block + kInfoHeaderBytes + size_t{4} * layout.colours;
}

// Reads the `held` bytes of the rows that the file has into the block. The
// read stops where the file ends; what it did not reach stays zero.
void readRows(FileHandle file, const BmpLayout &layout, unsigned char *rows, size_t held) {
  if (held == 0) return;
  const auto at = static_cast<int32_t>(layout.rowsAt); // within the file
  if (fileSeek(file, at, 0) != at) return;
  for (size_t done = 0; done < held;) {
    const size_t piece = std::min(held - done, kReadSpan);
    if (readFileChunked(file, rows + done, static_cast<int32_t>(piece)) !=
        static_cast<int32_t>(piece))
      return;
    done += piece;
  }
}

} // namespace

unsigned char *decodeBmp(const uint8_t *data, size_t size) {
  if (!data) return nullptr;
  BmpLayout layout;
  if (!parseHeader(data, size, &layout)) return nullptr;
  const size_t held = heldRowBytes(layout, size);
  unsigned char *block = newBlock(layout, held);
  if (!block) return nullptr;
  if (held) std::memcpy(rowsOf(block, layout), data + layout.rowsAt, held);
  return block;
}

unsigned char *readDib(const char *name) {
  const FileHandle file = fileOpenRead(name);
  if (file == kFileError) return nullptr;
  uint8_t head[kHeaderSpan];
  const int32_t got = fileRead(file, head, static_cast<int32_t>(sizeof head));
  BmpLayout layout;
  unsigned char *block = nullptr;
  const int32_t size = fileSeek(file, 0, 2);
  if (got >= 0 && size >= 0 && parseHeader(head, static_cast<size_t>(got), &layout)) {
    const size_t held = heldRowBytes(layout, static_cast<uint64_t>(size));
    block = newBlock(layout, held);
    if (block) readRows(file, layout, rowsOf(block, layout), held);
  }
  fileClose(file);
  return block;
}

void freeDib(unsigned char *picture) {
  PlatformFree(picture);
}

int32_t dibColorCount(const unsigned char *picture) {
  return static_cast<int32_t>(get32(picture + kColoursUsedAt));
}

DibView viewDib(const unsigned char *picture) {
  DibView view;
  view.width = static_cast<int32_t>(get32(picture + kWidthAt));
  view.height = static_cast<int32_t>(get32(picture + kHeightAt));
  view.bitCount = get16(picture + kBitCountAt);
  view.colours = dibColorCount(picture);
  view.table = picture + kInfoHeaderBytes;
  view.rows = view.table + int64_t{4} * view.colours;
  view.rowBytes = decodedRowBytes(view.bitCount, view.width);
  view.rowsHeld = get32(picture + kImageSizeAt);
  return view;
}

namespace {

// Byte `at` of the rows; the bytes the input did not hold read as zero.
inline uint8_t rowByte(const DibView &picture, int64_t at) {
  return at < picture.rowsHeld ? picture.rows[at] : 0;
}

} // namespace

DibColor dibPixel(const DibView &picture, int32_t row, int32_t column) {
  if (picture.rowBytes == 0) return {0, 0, 0};
  const int64_t line = (picture.height - 1 - row) * picture.rowBytes;
  uint32_t index;
  switch (picture.bitCount) {
  case 24: {
    const int64_t at = line + 3 * int64_t{column};
    return {rowByte(picture, at), rowByte(picture, at + 1), rowByte(picture, at + 2)};
  }
  case 1:
    index = (rowByte(picture, line + column / 8) >> (7 - column % 8)) & 1u;
    break;
  case 4: {
    const uint8_t pair = rowByte(picture, line + column / 2);
    index = column % 2 ? pair & 0x0Fu : pair >> 4;
    break;
  }
  default: // 8
    index = rowByte(picture, line + column);
    break;
  }
  if (index >= static_cast<uint32_t>(picture.colours)) return {0, 0, 0};
  const unsigned char *entry = picture.table + 4 * index;
  return {entry[0], entry[1], entry[2]};
}

} // namespace qx
