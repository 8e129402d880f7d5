#include "picture_file.h"

#include "errors.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace qxtex {

PictureFormat pictureFormat(const std::string &path, const std::string &forced) {
  if (forced == "png") return PictureFormat::Png;
  if (forced == "bmp") return PictureFormat::Bmp;
  if (!forced.empty()) throw UsageError("--format: '" + forced + "' is not png or bmp");
  if (path == "-") return PictureFormat::Png;
  std::string lower;
  for (char c : path) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.ends_with(".png")) return PictureFormat::Png;
  if (lower.ends_with(".bmp")) return PictureFormat::Bmp;
  fail(path, "cannot tell the picture format from the name; use .png or .bmp, or --format");
}

PictureFile::PictureFile(const std::string &path, PictureFormat format, int width, int height,
                         int depth, int threads)
    : path_(path) {
  FILE *out = stdout;
  std::string origin = path == "-" ? "standard output" : path;
  if (path == "-") {
    if (isatty(STDOUT_FILENO))
      throw UsageError("will not write a picture to a terminal; redirect standard output or "
                       "give -o FILE");
    if (format == PictureFormat::Bmp)
      throw UsageError("a BMP file cannot be written to standard output; give -o FILE.bmp");
  } else {
    // The BMP writer puts the rows bottom-up: it seeks.
    file_.emplace(path, format == PictureFormat::Bmp);
    out = file_->stream();
  }
  if (format == PictureFormat::Png)
    png_.emplace(out, width, height, origin, depth, threads);
  else
    bmp_.emplace(out, width, height, origin);
}

void PictureFile::writeRow(const unsigned char *bgr) {
  if (png_)
    png_->writeRow(bgr);
  else
    bmp_->writeRow(bgr);
}

void PictureFile::writeRow16(const uint16_t *rgb) {
  png_->writeRow16(rgb);
}

void PictureFile::commit() {
  if (png_)
    png_->finish();
  else
    bmp_->finish();
  if (file_) {
    file_->commit();
  } else if (std::fflush(stdout) != 0) {
    fail("standard output", std::string("cannot write: ") + std::strerror(errno));
  }
}

} // namespace qxtex
