// The extension module qx32100._qx32100: the texture object and its drawing
// over the C interface, with the recipe library that qxtex uses. The Python
// package (qx32100/__init__.py) wraps it in the documented classes.

#include "texture_object.h"

#include "picture_readers.h"

PYBIND11_MODULE(_qx32100, m) {
  m.doc() = "The C interface of the texture library, for the qx32100 package.";
  // PNG and JPEG pictures of Image Map layers and Bump Maps, as qxtex reads them.
  qxtex::installPictureReaders();
  if (QX_InitLibrary() != QX_OK) throw std::runtime_error("the texture library cannot start");
  qxpy::bindTexture(m);
  qxpy::bindRender(m);
  qxpy::bindVariations(m);
  qxpy::bindBatch(m);
  m.attr("VERSION") = QXE_VersionNumber();
}
