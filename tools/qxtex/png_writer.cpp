#include "png_writer.h"

#include "errors.h"

#include <png.h>

#include <cerrno>
#include <cstring>

namespace qxtex {
namespace {

// libpng reports errors by longjmp; the calls below keep no objects with
// destructors in the frames that setjmp guards.
void onError(png_structp png, png_const_charp message) {
  auto *error = static_cast<std::string *>(png_get_error_ptr(png));
  if (error && error->empty()) *error = message;
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// libpng's own writer says only "Write Error": this one says why.
void writeData(png_structp png, png_bytep data, size_t n) {
  auto *out = static_cast<FILE *>(png_get_io_ptr(png));
  if (std::fwrite(data, 1, n, out) != n) png_error(png, std::strerror(errno));
}

void flushData(png_structp png) {
  if (std::fflush(static_cast<FILE *>(png_get_io_ptr(png))) != 0)
    png_error(png, std::strerror(errno));
}

bool startRaw(png_structp png, png_infop info, FILE *out, int width, int height, int depth) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, writeData, flushData);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), depth,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Fast settings: with the Up filter and level 3 a 2048 x 2048 texture
  // takes about a quarter of the time of libpng's default (all filters, level
  // 6) and comes out some 7 % larger.
  png_set_filter(png, 0, PNG_FILTER_UP);
  png_set_compression_level(png, 3);
  png_write_info(png, info);
  if (depth == 16) {
    // PNG keeps 16-bit values most significant byte first.
    const uint16_t probe = 1;
    if (*reinterpret_cast<const unsigned char *>(&probe) == 1) png_set_swap(png);
  } else {
    png_set_bgr(png);
  }
  return true;
}

bool rowRaw(png_structp png, const unsigned char *row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_write_row(png, row);
  return true;
}

bool endRaw(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_write_end(png, info);
  return true;
}

} // namespace

PngWriter::PngWriter(FILE *out, int width, int height, std::string origin, int depth)
    : origin_(std::move(origin)) {
  png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error_, onError, onWarning);
  if (png_) info_ = png_create_info_struct(png_);
  if (!png_ || !info_) fail(origin_, "out of memory for the PNG writer");
  if (!startRaw(png_, info_, out, width, height, depth))
    fail(origin_, "cannot write PNG: " + error_);
}

PngWriter::~PngWriter() {
  png_destroy_write_struct(&png_, &info_);
}

void PngWriter::writeRow(const unsigned char *bgr) {
  if (!rowRaw(png_, bgr)) fail(origin_, "cannot write PNG: " + error_);
}

void PngWriter::writeRow16(const uint16_t *rgb) {
  if (!rowRaw(png_, reinterpret_cast<const unsigned char *>(rgb)))
    fail(origin_, "cannot write PNG: " + error_);
}

void PngWriter::finish() {
  if (!endRaw(png_, info_)) fail(origin_, "cannot write PNG: " + error_);
}

} // namespace qxtex
