// What qx32100.batch asks of the host layer beside render: the picture files
// of one image of a batch, drawn on the threads asked for with the GIL
// released (PNG, BMP or EXR, the maps beside it, alpha in the lit PNG), and
// the manifest writer that qxtex vary uses, so that a batch's manifest too is
// written whole or not at all.

#include "texture_object.h"

#include "draw_picture.h"
#include "errors.h"
#include "map_table.h"
#include "seeds.h"
#include "variations.h"

#include <pybind11/stl.h>

#include <string>
#include <vector>

namespace qxpy {
namespace {

qxtex::PictureFormat formatOf(const std::string &name) {
  if (name == "png") return qxtex::PictureFormat::Png;
  if (name == "bmp") return qxtex::PictureFormat::Bmp;
  if (name == "exr") return qxtex::PictureFormat::Exr;
  throw py::value_error("picture_format '" + name + "' is none of 'png', 'bmp' and 'exr'");
}

// Draws the picture dir/NAME.FORMAT and its maps (NAME-normal.FORMAT ...) of
// texture moved by seed, as qxtex render writes them (EXR in half floats);
// answers the names of the files written, the picture first.
std::vector<std::string> drawFiles(const TextureObject &self, const std::string &dir,
                                   const std::string &name, int width, int height, int threads,
                                   const std::string &format, const std::vector<std::string> &maps,
                                   bool alpha, uint64_t seed) {
  if (width < 1 || width > 32767 || height < 1 || height > 32767)
    throw py::value_error("the size " + std::to_string(width) + " x " + std::to_string(height) +
                          " is outside 1..32767 on a side");
  if (threads < 0) throw py::value_error("threads must be 0 (one per core) or more");
  if (name.empty() || name.find('/') != std::string::npos || name.front() == '.')
    throw py::value_error("the file name '" + name + "' is empty, holds a '/' or starts with '.'");
  const qxtex::PictureFormat picture = formatOf(format);
  qxtex::PictureMaps wanted;
  wanted.alpha = alpha;
  for (const std::string &map : maps) {
    const int m = qxtex::mapOfName(map);
    if (m < 0)
      throw py::value_error("'" + map + "' is no map; the maps are " + qxtex::mapNames(true));
    if (m != QXE_MAP_LIT) wanted.maps.push_back(m);
  }
  if (picture == qxtex::PictureFormat::Bmp && (alpha || !wanted.maps.empty()))
    throw py::value_error("a BMP picture holds only the lit colour; ask for maps and alpha in "
                          "'png' or 'exr'");
  qxtex::RenderRequest request;
  request.width = static_cast<int16_t>(width);
  request.height = static_cast<int16_t>(height);
  request.threads = threads;
  request.pictures = qxtex::PictureCheck::Quiet;
  const std::string path = dir + "/" + name + "." + format;
  qxtex::TexturePtr texture = copyTexture(self.get());
  if (seed != 0)
    if (int16_t r = qxtex::applySeed(texture.get(), seed); r != QX_OK)
      throw py::value_error("the seed cannot be applied: " + resultText(r));
  {
    py::gil_scoped_release released;
    qxtex::drawPicture(texture.get(), request, path, picture, qxtex::defaultDepth(picture), {},
                       path, wanted);
  }
  std::vector<std::string> names = {name + "." + format};
  for (int m : wanted.maps) {
    const std::string beside = qxtex::mapPath(path, m);
    names.push_back(beside.substr(dir.size() + 1));
  }
  return names;
}

} // namespace

void bindBatch(py::module_ &m) {
  py::class_<TextureObject> texture = m.attr("_Texture");
  texture.def("draw_files", &drawFiles, py::arg("dir"), py::arg("name"), py::arg("width"),
              py::arg("height"), py::arg("threads"), py::arg("format"), py::arg("maps"),
              py::arg("alpha"), py::arg("seed"));
  m.def(
      "remove_manifest", [](const std::string &dir) { qxtex::removeManifest(dir); },
      "Removes the manifest.json of an earlier run in dir, if there is one.");
  m.def(
      "write_manifest",
      [](const std::string &dir, const std::string &text) { qxtex::writeManifest(dir, text); },
      "Writes text as dir/manifest.json, whole or not at all.");
}

} // namespace qxpy
