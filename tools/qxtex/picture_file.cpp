/*
 * Picks a picture's format and feeds its pixels to the one encoder that fits. The constructor
 * opens the destination and starts exactly one of png_, bmp_ and exr_, and the later calls choose
 * their path by which of them is set. Pixels then arrive as 8-bit rows in writeRow or as bands of
 * floats in writeBand, and bandSamples says whether floats are needed. commit must come last,
 * since it ends the encoding before the file is put in place.
 */
#include "picture_file.h"

#include "errors.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace qxtex {

// A forced format wins over the extension and must be in lower case, while the extension matches
// in either case: OUT.PNG is accepted, a forced "PNG" is refused.
PictureFormat pictureFormat(const std::string &path, const std::string &forced) {
  if (forced == "png") return PictureFormat::Png;
  if (forced == "bmp") return PictureFormat::Bmp;
  if (forced == "exr") return PictureFormat::Exr;
  if (!forced.empty()) throw UsageError("--format: '" + forced + "' is not png, bmp or exr");
  if (path == "-") return PictureFormat::Png;
  std::string lower;
  // tolower is undefined for negative values, which a plain char can hold for the non-ASCII bytes
  // of a name, hence the cast to unsigned char.
  for (char c : path) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.ends_with(".png")) return PictureFormat::Png;
  if (lower.ends_with(".bmp")) return PictureFormat::Bmp;
  if (lower.ends_with(".exr")) return PictureFormat::Exr;
  fail(path, "cannot tell the picture format from the name; use .png, .bmp or .exr, or --format");
}

int defaultDepth(PictureFormat format) {
  return format == PictureFormat::Exr ? 16 : 8;
}

PictureFile::PictureFile(const std::string &path, PictureFormat format, int width, int height,
                         int depth, int threads)
    : path_(path), width_(width), depth_(depth) {
  FILE *out = stdout;
  std::string origin = path == "-" ? "standard output" : path;
  if (path == "-") {
    if (isatty(STDOUT_FILENO))
      throw UsageError("will not write a picture to a terminal; redirect standard output or "
                       "give -o FILE");
    if (format == PictureFormat::Bmp)
      throw UsageError("a BMP file cannot be written to standard output; give -o FILE.bmp");
    if (format == PictureFormat::Exr)
      throw UsageError("an EXR file cannot be written to standard output (its table of line "
                       "offsets is written last, at its start); give -o FILE.exr");
  } else {
    // The BMP writer puts the rows bottom-up, the EXR writer its line
    // offsets last: they seek.
    file_.emplace(path, format != PictureFormat::Png);
    out = file_->stream();
  }
  if (format == PictureFormat::Png) {
    png_.emplace(out, width, height, origin, depth, threads);
    // Holds one converted row, three channels to a pixel, and is reused for every row of every
    // band.
    if (depth == 16) row16_.resize(3 * static_cast<size_t>(width));
  } else if (format == PictureFormat::Exr) {
    exr_.emplace(out, width, height, origin, depth, threads);
  } else {
    bmp_.emplace(out, width, height, origin);
  }
}

// An EXR asks for floats at any depth, a PNG only at 16 bits; 0 means that the picture is fed
// through writeRow.
int32_t PictureFile::bandSamples() const {
  // The lit map's float values are those the 16-bit samples are made from.
  return exr_ || depth_ == 16 ? QXE_SAMPLES_FLOAT : 0;
}

void PictureFile::writeRow(const unsigned char *bgr) {
  if (png_)
    png_->writeRow(bgr);
  else if (bmp_)
    bmp_->writeRow(bgr);
  else
    fail(path_, "internal error: an EXR takes bands, not rows");
}

void PictureFile::writeBand(const MapBand &band) {
  const auto *values = static_cast<const float *>(band.pixels[map()]);
  if (!values) fail(path_, "internal error: the band holds no values of the picture's map");
  // The stride comes in bytes but the pointer steps in floats: 16384 bytes make 4096 floats, or
  // 1024 pixels of four.
  const int64_t rowFloats = band.rowBytes[map()] / static_cast<int64_t>(sizeof(float));
  if (exr_) {
    exr_->writeBand(values, rowFloats, band.rows);
    return;
  }
  if (!png_ || depth_ != 16) fail(path_, "internal error: an 8-bit picture takes rows");
  for (int32_t y = 0; y < band.rows; ++y) {
    const float *p = values + y * rowFloats;
    // Four floats are read per pixel and the fourth is skipped: pixel 2 reads p[8] to p[10] and
    // fills row16_[6] to row16_[8].
    for (int x = 0; x < width_; ++x)
      for (int c = 0; c < 3; ++c) row16_[3 * x + c] = channelTo16(p[4 * x + c]);
    png_->writeRow16(row16_.data());
  }
}

void PictureFile::commit() {
  if (png_)
    png_->finish();
  else if (exr_)
    exr_->finish();
  else
    bmp_->finish();
  if (file_) {
    // Reached only when the encoder has finished without throwing, so a picture that failed to
    // encode is never put in place.
    file_->commit();
  } else if (std::fflush(stdout) != 0) {
    fail("standard output", std::string("cannot write: ") + std::strerror(errno));
  }
}

} // namespace qxtex
