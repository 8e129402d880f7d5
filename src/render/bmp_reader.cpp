// BMP decoding: the optional 14-byte file header; the info header in any of
// its sizes (the 12-byte core header, the 16- and 64-byte headers of the
// second OS/2 form, and the 40-, 52-, 56-, 108- and 124-byte headers, from
// 52 bytes on with the colour masks inside); the masks, the colour table,
// and the pixel rows, uncompressed or run-length coded.
//
// Every byte of the input is read through one bounded cursor, and every size
// a header asks for is checked against the picture limits before anything is
// allocated. The block holds no more of the rows than the input has: extra
// image bytes the header announces are not kept, and rows the input lacks
// are not stored but read as zero, so that a short file cannot make the
// reader take memory for rows it does not hold. Run-length codes are walked
// twice: the first walk finds how far they reach, so that the block holds
// only the rows they write, and a picture whose codes would make the block
// far larger than its data is refused.

#include "render/bmp_reader.h"

#include "support/memory.h"
#include "support/platform_file.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace qx {
namespace {

constexpr size_t kFileHeaderBytes = 14;
constexpr uint32_t kInfoHeaderBytes = 40;
constexpr uint32_t kCoreHeaderBytes = 12;
constexpr uint32_t kOs2ShortHeaderBytes = 16;
constexpr uint32_t kOs2HeaderBytes = 64;
constexpr uint32_t kV2HeaderBytes = 52; // the 40-byte fields and three masks
constexpr uint32_t kV3HeaderBytes = 56; // and the alpha mask
constexpr uint32_t kV4HeaderBytes = 108;
constexpr uint32_t kV5HeaderBytes = 124;
constexpr uint32_t kColoursMax = 256;
// The masks that follow a 40-byte header: red, green, blue, and alpha with
// compression 6.
constexpr uint32_t kMaskBytesMax = 16;
// Masks in the block: red, green, blue.
constexpr uint32_t kBlockMaskBytes = 12;
// File header, the largest info header or the 40-byte one and its masks,
// and a full colour table: no header field, mask or table entry lies beyond
// these first bytes of a file.
constexpr size_t kHeaderSpan =
    kFileHeaderBytes + std::max(kV5HeaderBytes, kInfoHeaderBytes + kMaskBytesMax) + 4 * kColoursMax;
// Bytes of the largest rows a picture may have: 32 bits, both sides at their
// limit.
constexpr int64_t kRowsBytesMax = int64_t{4} * kPictureSideMax * kPictureSideMax;
static_assert(kRowsBytesMax <= UINT32_MAX);
// Largest piece handed to one chunked read (its count is 32-bit).
constexpr size_t kReadSpan = size_t{1} << 30;
// Decoded rows a run-length coded picture may take whatever its data: 16 MiB,
// a 4096 x 4096 picture of 8 bits. Beyond it the codes must justify the
// rows: a run of two bytes gives at most 255 pixels, so data whose rows
// reach more than 256 times its size skips most of the picture.
constexpr int64_t kRleFreeBytes = int64_t{16} << 20;
constexpr int64_t kRleExpansion = 256;

// Compression values.
constexpr uint32_t kUncompressed = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;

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

bool decodedBitCount(int32_t bitCount) {
  switch (bitCount) {
  case 1:
  case 4:
  case 8:
  case 16:
  case 24:
  case 32:
    return true;
  default:
    return false;
  }
}

bool maskedBitCount(int32_t bitCount) {
  return bitCount == 16 || bitCount == 32;
}

// Bytes of one row of width pixels, padded to 4 bytes.
int64_t paddedRowBytes(int32_t bitCount, int64_t width) {
  return (bitCount * width + 31) / 32 * 4;
}

// Bytes of one stored row of the bit counts whose pixels are decoded; 0 for
// the others, whose rows are not kept.
int64_t decodedRowBytes(int32_t bitCount, int64_t width) {
  return decodedBitCount(bitCount) ? paddedRowBytes(bitCount, width) : 0;
}

// A mask of one run of bits, none of them beyond the pixel's bits; an empty
// mask too (its channel reads 0).
bool validMask(uint32_t mask, int32_t bitCount) {
  if (bitCount < 32 && mask >> bitCount) return false;
  if (mask == 0) return true;
  const uint32_t run = mask >> std::countr_zero(mask);
  return (run & (run + 1)) == 0;
}

DibChannel channelOf(uint32_t mask) {
  if (mask == 0) return {0, 0, 0};
  const int32_t shift = std::countr_zero(mask);
  return {mask, shift, mask >> shift};
}

uint8_t channelByte(uint32_t pixel, const DibChannel &c) {
  if (c.max == 0) return 0;
  const uint64_t v = (pixel & c.mask) >> c.shift;
  return static_cast<uint8_t>((v * 255 + c.max / 2) / c.max);
}

enum class Coding { Rows, Rle8, Rle4 };

// What a header says, checked: the info header as the block holds it, the
// masks, where the colour table lies and where the pixel data begins.
struct BmpLayout {
  unsigned char info[kInfoHeaderBytes];
  bool masked;          // 16 or 32 bits: the block holds the masks
  uint32_t masks[3];    // red, green, blue
  const uint8_t *table; // in the input
  uint32_t colours;     // entries of the table
  uint32_t entryBytes;  // 4, or 3 for a core header
  uint64_t rowsAt;      // offset of the pixel data in the input; may lie past its end
  size_t rowsBytes;     // bytes of the rows that the picture takes
  Coding coding;
  int32_t width, height; // height positive
  BmpStatus status;      // Ok, or BlackPixels for a bit count that is not decoded
};

bool knownHeaderSize(uint32_t size) {
  switch (size) {
  case kCoreHeaderBytes:
  case kOs2ShortHeaderBytes:
  case kInfoHeaderBytes:
  case kV2HeaderBytes:
  case kV3HeaderBytes:
  case kOs2HeaderBytes:
  case kV4HeaderBytes:
  case kV5HeaderBytes:
    return true;
  default:
    return false;
  }
}

// Reads and checks the headers and finds the masks and colour table. Reads
// nothing beyond the first kHeaderSpan bytes.
BmpStatus parseHeader(const uint8_t *data, size_t size, BmpLayout *layout) {
  const bool marked = size >= 2 && data[0] == 'B' && data[1] == 'M';
  // Even the shortest picture holds as many bytes as a file header.
  if (size < kFileHeaderBytes) return marked ? BmpStatus::Damaged : BmpStatus::NotBmp;
  ByteCursor in{data, size};
  uint32_t bitsOffset = 0;
  if (marked) {
    in.seek(10);
    bitsOffset = in.u32();
  }
  const size_t headerAt = in.position;
  const uint32_t headerSize = in.u32();
  if (!in.ok()) return BmpStatus::Damaged;
  if (!knownHeaderSize(headerSize)) return marked ? BmpStatus::Unsupported : BmpStatus::NotBmp;
  int64_t width, height;
  uint16_t planes, bitCount;
  uint32_t compression = 0, imageSize = 0, xResolution = 0, yResolution = 0, used = 0,
           important = 0;
  uint32_t masks[3] = {};
  uint32_t entryBytes = 4;
  if (headerSize == kCoreHeaderBytes) {
    width = in.u16();
    height = in.u16();
    planes = in.u16();
    bitCount = in.u16();
    entryBytes = 3;
  } else {
    width = in.i32();
    height = in.i32();
    planes = in.u16();
    bitCount = in.u16();
    if (headerSize >= kInfoHeaderBytes) {
      compression = in.u32();
      imageSize = in.u32();
      xResolution = in.u32();
      yResolution = in.u32();
      used = in.u32();
      important = in.u32();
    }
    if (headerSize >= kV2HeaderBytes && headerSize != kOs2HeaderBytes)
      for (uint32_t &mask : masks) mask = in.u32();
  }
  in.seek(headerAt + headerSize);
  if (!in.ok()) return BmpStatus::Damaged;

  // The OS/2 headers know compressions 3 and 4 as other codes (Huffman,
  // 24-bit runs), which the reader does not take.
  const bool os2 = headerSize == kOs2ShortHeaderBytes || headerSize == kOs2HeaderBytes;
  Coding coding = Coding::Rows;
  switch (compression) {
  case kUncompressed:
    break;
  case kRle8:
    if (bitCount != 8) return BmpStatus::Damaged;
    coding = Coding::Rle8;
    break;
  case kRle4:
    if (bitCount != 4) return BmpStatus::Damaged;
    coding = Coding::Rle4;
    break;
  case kBitFields:
  case kAlphaBitFields:
    if (os2) return BmpStatus::Unsupported;
    if (!maskedBitCount(bitCount)) return BmpStatus::Damaged;
    // A 40-byte header is followed by its masks; the larger ones hold them.
    if (headerSize == kInfoHeaderBytes) {
      for (uint32_t &mask : masks) mask = in.u32();
      if (compression == kAlphaBitFields) in.u32();
      if (!in.ok()) return BmpStatus::Damaged;
    }
    break;
  default:
    return BmpStatus::Unsupported;
  }

  // A negative height stores the rows top-down, which coded rows cannot be.
  const bool topDown = height < 0;
  const int64_t rows = topDown ? -height : height;
  if (topDown && coding != Coding::Rows) return BmpStatus::Damaged;
  if (width < 1 || rows < 1) return BmpStatus::Damaged;
  if (width > kPictureSideMax || rows > kPictureSideMax) return BmpStatus::Unsupported;
  const bool masked = coding == Coding::Rows && maskedBitCount(bitCount);
  if (masked && compression == kUncompressed) {
    if (bitCount == 16) {
      masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    } else {
      masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    }
  }
  if (masked)
    for (uint32_t mask : masks)
      if (!validMask(mask, bitCount)) return BmpStatus::Damaged;
  const uint32_t colours = used ? used : defaultColours(bitCount);
  if (colours > maxColours(bitCount)) return BmpStatus::Damaged;
  // Within the limits the rows take at most kRowsBytesMax: no overflow, and
  // the count fits the header's 32-bit field.
  const int64_t rowsBytes = decodedRowBytes(bitCount, width) * rows;
  if (coding == Coding::Rows && imageSize != 0 && imageSize < rowsBytes) return BmpStatus::Damaged;
  const uint8_t *table = in.take(size_t{colours} * entryBytes);
  if (!table) return BmpStatus::Damaged;

  unsigned char *info = layout->info;
  std::memset(info, 0, sizeof layout->info);
  put32(info, kInfoHeaderBytes);
  put32(info + kWidthAt, static_cast<uint32_t>(width));
  put32(info + kHeightAt, static_cast<uint32_t>(static_cast<int32_t>(topDown ? -rows : rows)));
  put16(info + kPlanesAt, planes);
  put16(info + kBitCountAt, bitCount);
  put32(info + kCompressionAt, masked ? kBitFields : kUncompressed);
  put32(info + kImageSizeAt, static_cast<uint32_t>(rowsBytes));
  put32(info + kXResolutionAt, xResolution);
  put32(info + kYResolutionAt, yResolution);
  put32(info + kColoursUsedAt, colours);
  put32(info + kColoursImportantAt, headerSize == kCoreHeaderBytes ? colours : important);
  layout->masked = masked;
  std::memcpy(layout->masks, masks, sizeof masks);
  layout->table = table;
  layout->colours = colours;
  layout->entryBytes = entryBytes;
  // The bits offset counts from the start of the file; 0 means the pixel
  // data follows the colour table.
  layout->rowsAt = bitsOffset ? bitsOffset : in.position;
  layout->rowsBytes = static_cast<size_t>(rowsBytes);
  layout->coding = coding;
  layout->width = static_cast<int32_t>(width);
  layout->height = static_cast<int32_t>(rows);
  layout->status = decodedBitCount(bitCount) ? BmpStatus::Ok : BmpStatus::BlackPixels;
  return BmpStatus::Ok;
}

// Bytes of the data that an input of `size` bytes holds from the rows on.
uint64_t dataBytes(const BmpLayout &layout, uint64_t size) {
  return layout.rowsAt < size ? size - layout.rowsAt : 0;
}

// Bytes of uncompressed rows that an input of `size` bytes holds.
size_t heldRowBytes(const BmpLayout &layout, uint64_t size) {
  return static_cast<size_t>(std::min<uint64_t>(dataBytes(layout, size), layout.rowsBytes));
}

size_t tableAt(const BmpLayout &layout) {
  return kInfoHeaderBytes + (layout.masked ? kBlockMaskBytes : 0);
}

// The zero-filled picture block with its header, masks and colour table
// written, room for `held` bytes of the rows and the image size saying so;
// null when memory runs out.
unsigned char *newBlock(const BmpLayout &layout, size_t held) {
  const size_t bytes = tableAt(layout) + size_t{4} * layout.colours + held;
  auto *block = static_cast<unsigned char *>(PlatformAlloc(bytes, true));
  if (!block) return nullptr;
  std::memcpy(block, layout.info, kInfoHeaderBytes);
  put32(block + kImageSizeAt, static_cast<uint32_t>(held));
  if (layout.masked)
    for (int i = 0; i < 3; ++i) put32(block + kInfoHeaderBytes + 4 * i, layout.masks[i]);
  unsigned char *entry = block + tableAt(layout);
  const uint8_t *from = layout.table;
  for (uint32_t i = 0; i < layout.colours; ++i, entry += 4, from += layout.entryBytes) {
    // A core table's 3-byte entries get a zero reserved byte.
    std::memcpy(entry, from, layout.entryBytes);
  }
  return block;
}

unsigned char *rowsOf(unsigned char *block, const BmpLayout &layout) {
  return block + tableAt(layout) + size_t{4} * layout.colours;
}

// The status of a block that holds `held` bytes of the rows.
BmpStatus heldStatus(const BmpLayout &layout, size_t held) {
  if (layout.status != BmpStatus::Ok) return layout.status;
  return held < layout.rowsBytes ? BmpStatus::Truncated : BmpStatus::Ok;
}

// ---- run-length codes ----------------------------------------------------------

// The codes of a 4- or 8-bit picture, walked from the bottom row up: put(x,
// y, index) for every pixel that they give inside the picture (y counts rows
// from the bottom). Pixels past the end of a row are dropped: a run never
// reaches the next row. Answers true when the codes are complete (the end
// of the picture, the rows past the top, or data ending just after the top
// row's last pixel), false when the data ends before them.
template <typename Put>
bool walkRle(const uint8_t *data, size_t n, int64_t width, int64_t height, bool four, Put put) {
  size_t at = 0;
  int64_t x = 0, y = 0;
  auto room = [&] { return std::max<int64_t>(width - x, 0); };
  while (y < height) {
    if (n - at < 2) return y == height - 1 && x >= width;
    const uint32_t count = data[at], value = data[at + 1];
    at += 2;
    if (count > 0) { // a run of one index, or of two alternating ones
      const int64_t inside = std::min<int64_t>(count, room());
      for (int64_t i = 0; i < inside; ++i)
        put(x + i, y, four ? (i % 2 ? value & 0x0Fu : value >> 4) : value);
      x += count;
      continue;
    }
    switch (value) {
    case 0: // end of a row
      x = 0;
      ++y;
      break;
    case 1: // end of the picture
      return true;
    case 2: // move right and up
      if (n - at < 2) return false;
      x += data[at];
      y += data[at + 1];
      at += 2;
      break;
    default: { // `value` indices follow, padded to a whole number of 2 bytes
      const size_t bytes = four ? (value + 1) / 2 : value;
      const size_t present = std::min(bytes, n - at);
      const auto held = static_cast<int64_t>(present);
      const int64_t given = four ? std::min<int64_t>(value, 2 * held) : held;
      const int64_t inside = std::min<int64_t>(given, room());
      for (int64_t i = 0; i < inside; ++i) {
        const uint32_t b = four ? data[at + i / 2] : data[at + i];
        put(x + i, y, four ? (i % 2 ? b & 0x0Fu : b >> 4) : b);
      }
      x += value;
      if (present < bytes) return false;
      const size_t padded = bytes + (bytes & 1);
      if (padded > n - at) return false;
      at += padded;
      break;
    }
    }
  }
  return true;
}

// Decodes run-length codes into a block of the 4- or 8-bit rows they stand
// for; null with *status set when they cannot be.
unsigned char *decodeRle(const BmpLayout &layout, const uint8_t *data, size_t n,
                         BmpStatus *status) {
  const bool four = layout.coding == Coding::Rle4;
  const int64_t rowBytes = paddedRowBytes(four ? 4 : 8, layout.width);
  auto offset = [&](int64_t x, int64_t y) { return y * rowBytes + (four ? x / 2 : x); };
  int64_t extent = 0;
  const bool complete =
      walkRle(data, n, layout.width, layout.height, four,
              [&](int64_t x, int64_t y, uint32_t) { extent = std::max(extent, offset(x, y) + 1); });
  const auto data64 = static_cast<int64_t>(std::min<size_t>(n, kRowsBytesMax));
  if (extent > std::max(kRleFreeBytes, kRleExpansion * data64)) {
    *status = BmpStatus::Unsupported;
    return nullptr;
  }
  const auto held = static_cast<size_t>(extent);
  unsigned char *block = newBlock(layout, held);
  if (!block) {
    *status = BmpStatus::NoMemory;
    return nullptr;
  }
  unsigned char *rows = rowsOf(block, layout);
  walkRle(data, n, layout.width, layout.height, four, [&](int64_t x, int64_t y, uint32_t index) {
    const int64_t at = offset(x, y);
    if (at >= extent) return;
    unsigned char &b = rows[at];
    if (!four)
      b = static_cast<unsigned char>(index);
    else if (x % 2 == 0)
      b = static_cast<unsigned char>((b & 0x0F) | index << 4);
    else
      b = static_cast<unsigned char>((b & 0xF0) | index);
  });
  *status = complete ? BmpStatus::Ok : BmpStatus::Truncated;
  return block;
}

// ---- files -------------------------------------------------------------------

// Reads n bytes from offset `at` of the file; false when they do not all
// arrive.
bool readAt(FileHandle file, uint64_t at, unsigned char *to, size_t n) {
  if (n == 0) return true;
  if (at > INT32_MAX || fileSeek(file, static_cast<int32_t>(at), 0) != static_cast<int32_t>(at))
    return false;
  for (size_t done = 0; done < n;) {
    const size_t piece = std::min(n - done, kReadSpan);
    if (readFileChunked(file, to + done, static_cast<int32_t>(piece)) !=
        static_cast<int32_t>(piece))
      return false;
    done += piece;
  }
  return true;
}

BmpStatus openFailure(OpenFailure why) {
  switch (why) {
  case OpenFailure::Missing:
    return BmpStatus::NotFound;
  case OpenFailure::NotRegular:
    return BmpStatus::NotAFile;
  default:
    return BmpStatus::Unreadable;
  }
}

// The picture of an open file of `size` bytes whose headers are parsed.
unsigned char *readPicture(FileHandle file, const BmpLayout &layout, uint64_t size,
                           BmpStatus *status) {
  if (layout.coding == Coding::Rows) {
    const size_t held = heldRowBytes(layout, size);
    unsigned char *block = newBlock(layout, held);
    if (!block) {
      *status = BmpStatus::NoMemory;
      return nullptr;
    }
    // A read that fails part way leaves the rest of the rows zero, as a file
    // that ends there would.
    const bool read = readAt(file, layout.rowsAt, rowsOf(block, layout), held);
    *status = read ? heldStatus(layout, held) : BmpStatus::Truncated;
    return block;
  }
  // Coded pixels are decoded from memory: the data is read whole first.
  const auto n = static_cast<size_t>(dataBytes(layout, size));
  auto *data = static_cast<unsigned char *>(PlatformAlloc(n, false));
  if (!data) {
    *status = BmpStatus::NoMemory;
    return nullptr;
  }
  unsigned char *block = nullptr;
  if (readAt(file, layout.rowsAt, data, n))
    block = decodeRle(layout, data, n, status);
  else
    *status = BmpStatus::Unreadable;
  PlatformFree(data);
  return block;
}

} // namespace

unsigned char *decodeBmp(const uint8_t *data, size_t size, BmpStatus *status) {
  BmpStatus ignored;
  if (!status) status = &ignored;
  *status = BmpStatus::NotBmp;
  if (!data) return nullptr;
  BmpLayout layout;
  *status = parseHeader(data, size, &layout);
  if (*status != BmpStatus::Ok) return nullptr;
  if (layout.coding != Coding::Rows) {
    const auto n = static_cast<size_t>(dataBytes(layout, size));
    return decodeRle(layout, n ? data + layout.rowsAt : data, n, status);
  }
  const size_t held = heldRowBytes(layout, size);
  unsigned char *block = newBlock(layout, held);
  if (!block) {
    *status = BmpStatus::NoMemory;
    return nullptr;
  }
  if (held) std::memcpy(rowsOf(block, layout), data + layout.rowsAt, held);
  *status = heldStatus(layout, held);
  return block;
}

unsigned char *readDib(const char *name, BmpStatus *status) {
  BmpStatus ignored;
  if (!status) status = &ignored;
  OpenFailure why;
  const FileHandle file = fileOpenRead(name, &why);
  if (file == kFileError) {
    *status = openFailure(why);
    return nullptr;
  }
  uint8_t head[kHeaderSpan];
  const int32_t got = fileRead(file, head, static_cast<int32_t>(sizeof head));
  const int32_t size = fileSeek(file, 0, 2);
  unsigned char *block = nullptr;
  BmpLayout layout;
  if (got < 0 || size < 0) {
    *status = BmpStatus::Unreadable;
  } else {
    *status = parseHeader(head, static_cast<size_t>(got), &layout);
    if (*status == BmpStatus::Ok)
      block = readPicture(file, layout, static_cast<uint64_t>(size), status);
  }
  fileClose(file);
  return block;
}

unsigned char *newTopDownDib24(int32_t width, int32_t height, unsigned char **rows,
                               int64_t *rowBytes) {
  if (width < 1 || height < 1 || width > kPictureSideMax || height > kPictureSideMax)
    return nullptr;
  const int64_t line = paddedRowBytes(24, width);
  const size_t bytes = kInfoHeaderBytes + static_cast<size_t>(line * height);
  auto *block = static_cast<unsigned char *>(PlatformAlloc(bytes, true));
  if (!block) return nullptr;
  put32(block, kInfoHeaderBytes);
  put32(block + kWidthAt, static_cast<uint32_t>(width));
  put32(block + kHeightAt, static_cast<uint32_t>(-height));
  put16(block + kPlanesAt, 1);
  put16(block + kBitCountAt, 24);
  put32(block + kImageSizeAt, static_cast<uint32_t>(line * height));
  *rows = block + kInfoHeaderBytes;
  *rowBytes = line;
  return block;
}

void freeDib(unsigned char *picture) {
  PlatformFree(picture);
}

int32_t dibColorCount(const unsigned char *picture) {
  return static_cast<int32_t>(get32(picture + kColoursUsedAt));
}

DibView viewDib(const unsigned char *picture) {
  DibView view{};
  const auto height = static_cast<int32_t>(get32(picture + kHeightAt));
  const bool masked = get32(picture + kCompressionAt) == kBitFields;
  view.width = static_cast<int32_t>(get32(picture + kWidthAt));
  view.topDown = height < 0;
  view.height = view.topDown ? -height : height;
  view.bitCount = get16(picture + kBitCountAt);
  view.colours = dibColorCount(picture);
  view.table = picture + kInfoHeaderBytes + (masked ? kBlockMaskBytes : 0);
  view.rows = view.table + int64_t{4} * view.colours;
  view.rowBytes = decodedRowBytes(view.bitCount, view.width);
  view.rowsHeld = get32(picture + kImageSizeAt);
  if (masked) {
    view.red = channelOf(get32(picture + kInfoHeaderBytes));
    view.green = channelOf(get32(picture + kInfoHeaderBytes + 4));
    view.blue = channelOf(get32(picture + kInfoHeaderBytes + 8));
  }
  return view;
}

namespace {

// Byte `at` of the rows; the bytes the input did not hold read as zero.
inline uint8_t rowByte(const DibView &picture, int64_t at) {
  return at >= 0 && at < picture.rowsHeld ? picture.rows[at] : 0;
}

} // namespace

DibColor dibPixel(const DibView &picture, int32_t row, int32_t column) {
  if (picture.rowBytes == 0) return {0, 0, 0};
  const int64_t line = (picture.topDown ? row : picture.height - 1 - row) * picture.rowBytes;
  uint32_t index;
  switch (picture.bitCount) {
  case 24: {
    const int64_t at = line + 3 * int64_t{column};
    return {rowByte(picture, at), rowByte(picture, at + 1), rowByte(picture, at + 2)};
  }
  case 16:
  case 32: {
    const int bytes = picture.bitCount / 8;
    const int64_t at = line + bytes * int64_t{column};
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | rowByte(picture, at + i);
    return {channelByte(v, picture.blue), channelByte(v, picture.green),
            channelByte(v, picture.red)};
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
