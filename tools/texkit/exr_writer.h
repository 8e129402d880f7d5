// Writes a picture as OpenEXR, band by band: scanlines of R, G, B and A in
// half (16-bit) or float (32-bit) samples, ZIP-compressed (lossless, in
// blocks of 16 lines, each compressed on its own and so on any of the
// threads), from bands of four float values a pixel. A colour picture's
// values are sRGB-encoded display values: the writer undoes the sRGB
// transfer of R, G and B, so that the file holds linear light as EXR files
// do, and names the sRGB primaries and white point in the header; a data map
// is written as it is, without either. A is written as it is, not
// multiplied into R, G and B.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace qxtex {

// The linear value of an sRGB-encoded one, clamped to 0..1 first (not a
// number: 0).
float srgbToLinear(float encoded);

class ExrWriter {
public:
  // Starts an EXR of width x height pixels of `depth` bits per channel (16:
  // half, 32: float) on out, which must be able to seek (the file's table of
  // line offsets is written last, at its start), compressed on `threads`
  // threads (0: one per core); origin names the file in errors. Throws a
  // ToolError.
  ExrWriter(FILE *out, int width, int height, std::string origin, int depth = 16, int threads = 0,
            bool colour = true);
  // A writer not finished leaves the file incomplete.
  ~ExrWriter();
  ExrWriter(const ExrWriter &) = delete;
  ExrWriter &operator=(const ExrWriter &) = delete;

  // The next rows, top to bottom: rows rows of width pixels of red, green,
  // blue, alpha, rowFloats values apart.
  void writeBand(const float *rgba, int64_t rowFloats, int rows);
  // Ends the EXR after the last row (writes the line offsets); the bytes
  // still buffered in out are the caller's to flush.
  void finish();

private:
  struct State;
  [[noreturn]] void failed(const char *reason);

  int width_, height_, depth_;
  bool colour_;
  int rowsIn_ = 0;
  std::string origin_;
  std::unique_ptr<State> state_;
};

} // namespace qxtex
