// What every fuzz target shares: the library started once, the memory
// balance each input must keep, options taken from the input's trailing
// bytes, the invariants of a texture that a reader gives back, hostile
// doubles written into stored fields, and a small drawing that takes a
// texture through preparation, the shaders, the geometry and the lighting.
//
// A target breaks an invariant by calling fail(), which reports and aborts,
// so that libFuzzer and the replay program alike stop at the faulty input.
#pragma once

#include "qx32100.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace qxfuzz {

[[noreturn]] void fail(const char *what, const char *file, int line);

#define QXF_CHECK(condition, what)                                                                 \
  ((condition) ? (void)0 : ::qxfuzz::fail((what), __FILE__, __LINE__))

// Builds the noise tables the first time it is called.
void startLibrary();

// The input split into the bytes a reader is given and the options after
// them. An input shorter than the options is all body, its options zero.
inline constexpr size_t kOptionBytes = 4;
struct Input {
  const uint8_t *data;
  size_t size;
  uint8_t option[kOptionBytes];
};
Input splitInput(const uint8_t *data, size_t size);

// What the options ask of a target that reads a texture: option 0 holds the
// trailing-element set (bits 0..2), whether to draw (bit 3), how many
// hostile doubles to write before drawing (bits 4..6) and the drawing's size
// (bit 7); options 1..3 choose the fields and values, and the low two bits
// of option 3 the way of drawing.
struct Choices {
  unsigned elementSet;
  bool draw;
  unsigned poison;
  bool large;
  unsigned drawing;
  uint32_t selector;
};
Choices choicesOf(const Input &in);

// Checks the texture, writes the hostile doubles and draws, as the choices
// say.
void exercise(QX_Texture *texture, const Choices &choices);

// Pool bytes that a byte of a stream may justify: records in memory are
// larger than in the stream.
inline constexpr int64_t kPoolPerStreamByte = 32;

// Taken at the start of one input; its end requires that every pointer
// block, handle block and platform block taken since has been released, and
// that the pool grew by no more than a floor and bytesPerInputByte for each
// byte of the input (a count or size field from outside input must not make
// the library take memory the input does not justify).
class MemoryBalance {
public:
  explicit MemoryBalance(size_t inputSize, int64_t bytesPerInputByte = kPoolPerStreamByte);
  ~MemoryBalance();
  MemoryBalance(const MemoryBalance &) = delete;
  MemoryBalance &operator=(const MemoryBalance &) = delete;

private:
  size_t inputSize_;
  int64_t bytesPerInputByte_;
  int32_t pointers_, handles_, platformBlocks_, poolTotal_;
};

// Checks what a loaded texture must satisfy whatever its stream held: the
// layer count names exactly the layers of the list; colour maps and host
// tables are tables of their record size within their capacity; and every
// export that reads a texture (layer names, pins, colours, attributes) can
// be called on it.
void checkTexture(QX_Texture *texture);

// Writes `count` hostile 64-bit patterns (NaN, infinities, 1e300, values at
// the edges of the integer ranges, ...) into stored double fields of the
// texture (colour-map spans included), chosen by `selector`.
void poisonDoubles(QX_Texture *texture, unsigned count, uint32_t selector);

// Draws a width x height picture of the texture through the exports, in one
// of four ways (mode 0..3): one drawing; a coarse one, then a whole one; two
// continued drawings with layer caches and the light preview; strips. Then
// single samples at hostile points, and cleanup.
void drawSmall(QX_Texture *texture, int16_t width, int16_t height, unsigned mode);

// QXE_LoadTextureEx of the file of `size` bytes with a report, checked
// against QX_LoadTexture of the same file (the same texture or none) and
// against what a report holds: a named result, an offset within the file,
// a terminated detail that is empty exactly on success, and a texture
// whenever the result is 0. Answers the texture, which the caller frees.
QX_Texture *loadWithReport(const std::string &path, size_t size, int16_t count,
                           QX_TrailingElement *elements);

// A file name in a directory of this process's own, for the targets that go
// through files; writeFile stores the bytes there.
std::string tempPath(const char *name);
void writeFile(const std::string &path, const uint8_t *data, size_t size);

// The bytes a texture's stream has, written through a RAM file; empty when
// writing fails.
std::string writeStream(QX_Texture *texture);

// Trailing-element records that a host passes to a load, one of a few sets
// chosen by `set` (none; bytes; numbers of each width; sizes that are odd,
// negative, beyond 32767 values or of skipped kinds), each with a buffer of
// exactly its size, so that a read past one is caught.
class Elements {
public:
  explicit Elements(unsigned set);
  int16_t count() const { return static_cast<int16_t>(records_.size()); }
  QX_TrailingElement *records() { return records_.empty() ? nullptr : records_.data(); }

private:
  std::vector<std::vector<uint8_t>> buffers_;
  std::vector<QX_TrailingElement> records_;
};
inline constexpr unsigned kElementSets = 8;

} // namespace qxfuzz
