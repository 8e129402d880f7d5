// A rendered picture on its way to a file: PNG or BMP, written through an
// OutputFile (or to standard output), row by row.
#pragma once

#include "bmp_writer.h"
#include "output_file.h"
#include "png_writer.h"

#include <cstdint>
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
  // depth 16 (PNG only) takes its rows through writeRow16; a PNG is encoded
  // on `threads` threads (0: one per core).
  PictureFile(const std::string &path, PictureFormat format, int width, int height, int depth = 8,
              int threads = 0);
  void writeRow(const unsigned char *bgr);
  void writeRow16(const uint16_t *rgb);
  // Completes the picture and puts the file in place.
  void commit();

private:
  std::optional<OutputFile> file_;
  std::optional<PngWriter> png_;
  std::optional<BmpWriter> bmp_;
  std::string path_;
};

} // namespace qxtex
