// A rendered picture on its way to a file: PNG or BMP, written through an
// AtomicFile (or to standard output), row by row.
#pragma once

#include "atomic_file.h"
#include "bmp_writer.h"
#include "png_writer.h"

#include <memory>
#include <optional>
#include <string>

namespace qxtex {

enum class PictureFormat { Png, Bmp };

// The format named by forced ("png", "bmp"), else by the extension of path;
// PNG for standard output.
PictureFormat pictureFormat(const std::string &path, const std::string &forced);

class PictureFile {
public:
  PictureFile(const std::string &path, PictureFormat format, int width, int height);
  void writeRow(const unsigned char *bgr);
  // Completes the picture and puts the file in place.
  void commit();

private:
  std::optional<AtomicFile> file_;
  std::optional<PngWriter> png_;
  std::optional<BmpWriter> bmp_;
  std::string path_;
};

} // namespace qxtex
