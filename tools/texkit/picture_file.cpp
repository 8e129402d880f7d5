/*
 * Brings rendered rows or bands into the sample layout a PNG, BMP or EXR writer takes, and carries
 * the file from opening to its final place. The constructor checks the request, opens the
 * destination and creates exactly one of the three writers; the later methods branch on which one
 * exists. A caller asks bandSamples what to deliver, feeds writeRow or writeBand to match, then
 * calls commit. No row number is passed on to the writers, so rows and bands must arrive in
 * picture order.
 */
#include "picture_file.h"

#include "errors.h"
#include "map_table.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace qxtex {

// A forced name wins over the path and must be lower case: "PNG" is refused here, while a path
// ending in ".PNG" is accepted.
PictureFormat pictureFormat(const std::string &path, const std::string &forced) {
  if (forced == "png") return PictureFormat::Png;
  if (forced == "bmp") return PictureFormat::Bmp;
  if (forced == "exr") return PictureFormat::Exr;
  if (!forced.empty()) throw UsageError("--format: '" + forced + "' is not png, bmp or exr");
  if (path == "-") return PictureFormat::Png;
  std::string lower;
  // tolower is undefined for negative values, which a plain char can hold in a non-ASCII path,
  // hence the cast to unsigned char.
  for (char c : path) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.ends_with(".png")) return PictureFormat::Png;
  if (lower.ends_with(".bmp")) return PictureFormat::Bmp;
  if (lower.ends_with(".exr")) return PictureFormat::Exr;
  fail(path, "cannot tell the picture format from the name; use .png, .bmp or .exr, or --format");
}

int defaultDepth(PictureFormat format) {
  return format == PictureFormat::Exr ? 16 : 8;
}

namespace {

// The channels of a PNG of the map: grey, RGB or RGBA.
int pngChannels(int map, bool alpha) {
  if (map == QXE_MAP_LIT) return alpha ? 4 : 3;
  return mapKind(map).channels;
}

// Whether the map's values are colours, said to be sRGB in a PNG and taken
// to linear light in an EXR; the others are data.
bool colourMap(int map) {
  return mapKind(map).colour;
}

} // namespace

PictureFile::PictureFile(const std::string &path, PictureFormat format, int width, int height,
                         int depth, int threads, int map, bool alpha, bool banded,
                         const OutputFolder *folder)
    : path_(path), width_(width), depth_(depth), map_(map), alpha_(alpha),
      banded_(banded || alpha || map != QXE_MAP_LIT) {
  // Tests the member, not the parameter: banded_ is also true for alpha or any map but the lit
  // one. Throwing here comes before any output is opened.
  if (format == PictureFormat::Bmp && banded_)
    throw UsageError("a BMP picture holds only the lit colour; write maps and alpha as PNG or EXR");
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
    if (folder)
      file_.emplace(*folder, path, format != PictureFormat::Png);
    else
      file_.emplace(path, format != PictureFormat::Png);
    // The stream belongs to file_, which is declared before the writers and so is destroyed after
    // them.
    out = file_->stream();
  }
  if (format == PictureFormat::Png) {
    const int channels = pngChannels(map, alpha);
    const PngLayout layout = banded_ ? PngLayout(depth, channels, false) : PngLayout(depth);
    png_.emplace(out, width, height, origin, layout, threads, colourMap(map));
    // Sized once for a full row and reused by writeBand: an RGBA row 1000 pixels wide takes 4000
    // samples.
    row16_.resize(static_cast<size_t>(channels) * width);
    row8_.resize(static_cast<size_t>(channels) * width);
  } else if (format == PictureFormat::Exr) {
    exr_.emplace(out, width, height, origin, depth, threads, colourMap(map));
    rgba_.resize(4 * static_cast<size_t>(width));
  } else {
    bmp_.emplace(out, width, height, origin);
  }
}

int32_t PictureFile::bandSamples() const {
  // The lit map's float values are those the 16-bit samples are made from.
  if (exr_ || (map_ == QXE_MAP_LIT && depth_ == 16)) return QXE_SAMPLES_FLOAT;
  // An 8-bit lit picture without alpha or banding ends here with 0; a height map at 16 bits goes
  // on to UINT16.
  if (!banded_) return 0;
  return depth_ == 16 ? QXE_SAMPLES_UINT16 : QXE_SAMPLES_UINT8;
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
  const auto *bytes = static_cast<const unsigned char *>(band.pixels[map_]);
  if (!bytes) fail(path_, "internal error: the band holds no values of the picture's map");
  const int64_t rowBytes = band.rowBytes[map_];
  const int in = mapKind(map_).channels;
  if (exr_) {
    // Four channels are already the EXR's layout, so the band goes over uncopied. The writer
    // counts its stride in floats: 1600 bytes a row become 400.
    if (in == 4) {
      exr_->writeBand(reinterpret_cast<const float *>(bytes), rowBytes / 4, band.rows);
      return;
    }
    for (int32_t y = 0; y < band.rows; ++y) {
      const auto *p = reinterpret_cast<const float *>(bytes + y * rowBytes);
      for (int x = 0; x < width_; ++x) {
        float *q = &rgba_[4 * static_cast<size_t>(x)];
        // Grey is repeated in R, G and B. With three channels, pixel 2 reads floats 6 to 8 and
        // fills 8 to 10, then gets A at 11.
        for (int c = 0; c < 3; ++c) q[c] = in == 1 ? p[x] : p[3 * x + c];
        q[3] = 1.0f;
      }
      exr_->writeBand(rgba_.data(), 4 * int64_t{width_}, 1);
    }
    return;
  }
  if (!png_) fail(path_, "internal error: a BMP takes rows");
  const int out = pngChannels(map_, alpha_);
  for (int32_t y = 0; y < band.rows; ++y) {
    const unsigned char *row = bytes + y * rowBytes;
    // Must be tested before the channel counts: with alpha they match too, but the band holds
    // floats, which writeSamples would take for 16-bit integers.
    if (map_ == QXE_MAP_LIT && depth_ == 16) {
      // The lit picture at 16 bits: from its float values, as before maps.
      const auto *p = reinterpret_cast<const float *>(row);
      for (int x = 0; x < width_; ++x)
        for (int c = 0; c < out; ++c) row16_[out * x + c] = channelTo16(p[4 * x + c]);
      png_->writeRow16(row16_.data());
    } else if (out == in) {
      png_->writeSamples(row);
    } else if (depth_ == 16) {
      // The lit map without its alpha.
      const auto *p = reinterpret_cast<const uint16_t *>(row);
      // Source and target step differently: going from four channels to three, pixel 2 reads
      // samples 8 to 10 and writes 6 to 8.
      for (int x = 0; x < width_; ++x)
        for (int c = 0; c < out; ++c) row16_[out * x + c] = p[in * x + c];
      png_->writeSamples(row16_.data());
    } else {
      for (int x = 0; x < width_; ++x)
        for (int c = 0; c < out; ++c) row8_[out * x + c] = row[in * x + c];
      png_->writeSamples(row8_.data());
    }
  }
}

void PictureFile::finish() {
  if (finished_) return;
  if (png_)
    png_->finish();
  else if (exr_)
    exr_->finish();
  else
    bmp_->finish();
  if (file_) file_->flush();
  // Set only after everything succeeded, so a finish that threw is not taken for done; after a
  // success, commit's own call does nothing.
  finished_ = true;
}

void PictureFile::commit() {
  finish();
  if (file_) {
    file_->commit();
  } else if (std::fflush(stdout) != 0) {
    fail("standard output", std::string("cannot write: ") + std::strerror(errno));
  }
}

} // namespace qxtex
