// A rendered picture on its way to a file: PNG, BMP or EXR, written through
// an OutputFile (or to standard output), row by row from the pixel map or
// band by band from the drawing's maps. One file holds one map of the
// drawing: the lit picture today; each further map is one more PictureFile
// fed by the same band loop (drawing.h).
#pragma once

#include "bmp_writer.h"
#include "drawing.h"
#include "exr_writer.h"
#include "output_file.h"
#include "png_writer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qxtex {

enum class PictureFormat { Png, Bmp, Exr };

// The format named by forced ("png", "bmp", "exr"), else by the extension of
// path; PNG for standard output.
PictureFormat pictureFormat(const std::string &path, const std::string &forced);

// The bits per channel a format takes when none are asked for: 16 (half)
// for EXR, else 8.
int defaultDepth(PictureFormat format);

class PictureFile {
public:
  // depth 8 takes the rows of the pixel map through writeRow; PNG at 16 bits
  // and EXR (16: half, 32: float) take the bands of the lit map through
  // writeBand. A PNG or EXR is encoded on `threads` threads (0: one per
  // core).
  //
  // A file of another map (QXE_MAP_*) takes it in bands: a PNG of the albedo
  // as RGBA, of the normal as RGB, of the alpha and the height as grey, at 8
  // or 16 bits, the data maps without a colour tag; an EXR of any as RGBA
  // floats (grey in R, G and B; A 1 where the map has none), the data maps
  // as they are. `alpha` makes a PNG of the lit picture RGBA with the alpha
  // map; `banded` makes an 8-bit lit picture take bands too (when the drawing
  // draws maps, there are no rows).
  // With folder, path is a name inside it, written by the folder's rules
  // (output_file.h).
  PictureFile(const std::string &path, PictureFormat format, int width, int height, int depth = 8,
              int threads = 0, int map = QXE_MAP_LIT, bool alpha = false, bool banded = false,
              const OutputFolder *folder = nullptr);
  // The map (QXE_MAP_*) the file holds and the samples (QXE_SAMPLES_*) it
  // takes of it from a drawing of maps; 0 when it takes the pixel map's rows.
  int map() const { return map_; }
  int32_t bandSamples() const;
  void writeRow(const unsigned char *bgr);
  void writeBand(const MapBand &band);
  // Completes the picture and writes it out, without putting the file in
  // place (commit does); throws a ToolError.
  void finish();
  // Completes the picture (when finish has not) and puts the file in place.
  void commit();

private:
  std::optional<OutputFile> file_;
  bool finished_ = false;
  std::optional<PngWriter> png_;
  std::optional<BmpWriter> bmp_;
  std::optional<ExrWriter> exr_;
  std::vector<uint16_t> row16_; // a 16-bit PNG row on its way to the writer
  std::vector<unsigned char> row8_;
  std::vector<float> rgba_; // an EXR row of a map on its way to the writer
  std::string path_;
  int width_, depth_;
  int map_;
  bool alpha_, banded_;
};

} // namespace qxtex
