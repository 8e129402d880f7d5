// The object stream of a data block: QX_DataBlock2Texture with trailing
// elements, then the texture's invariants, hostile doubles and a drawing.

#include "fuzz_target.h"

using namespace qxfuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  startLibrary();
  const Input in = splitInput(data, size);
  const Choices choices = choicesOf(in);
  MemoryBalance balance(size);
  Elements elements(choices.elementSet);
  QX_Texture *texture = QX_DataBlock2Texture(in.data, static_cast<int32_t>(in.size),
                                             elements.count(), elements.records());
  if (texture) {
    exercise(texture, choices);
    QX_FreeTexture(texture);
  }
  return 0;
}
