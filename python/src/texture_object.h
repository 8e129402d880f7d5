// The texture object of the Python module: it owns its C texture, which is
// freed when the object is closed (a context manager's exit) or collected.
#pragma once

#include "handles.h"

#include <pybind11/pybind11.h>

#include <string>

namespace qxpy {

namespace py = pybind11;

struct TextureObject {
  qxtex::TexturePtr texture;
  // What it was read from, as a qxtex command names its input ("preset:NAME",
  // a file as given); empty for a texture made otherwise.
  std::string source;

  // The texture; ValueError once it is closed.
  QX_Texture *get() const;
  void close() { texture.reset(); }
};

// A copy of texture through its data block, with the folder its pictures are
// taken from: what render draws, so that a texture shared by several Python
// threads is never drawn by two of them at once.
qxtex::TexturePtr copyTexture(QX_Texture *texture);

// The library's message for a result code: "QX_ERR_NO_MEMORY: out of memory".
std::string resultText(int16_t code);

void bindTexture(py::module_ &m);
void bindRender(py::module_ &m);
void bindVariations(py::module_ &m);
void bindBatch(py::module_ &m);

} // namespace qxpy
