// A texture file with trailing elements: the input stored as a file and
// loaded with QXE_LoadTextureEx and its report (checked against
// QX_LoadTexture), then the texture's invariants, hostile doubles and a
// drawing. Files that begin with "II" or "MM" take the TIFF route.

#include "fuzz_target.h"

using namespace qxfuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  startLibrary();
  const Input in = splitInput(data, size);
  const Choices choices = choicesOf(in);
  static const std::string path = tempPath("texture.nxo");
  writeFile(path, in.data, in.size);
  MemoryBalance balance(size);
  Elements elements(choices.elementSet);
  QX_Texture *texture = loadWithReport(path, in.size, elements.count(), elements.records());
  if (texture) {
    exercise(texture, choices);
    QX_FreeTexture(texture);
  }
  return 0;
}
