// qxtex's picture readers from PNG seeds (fuzz/seeds/png/); see
// picture_fuzz.h.

#include "picture_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  qxfuzz::fuzzPictureReaders(data, size);
  return 0;
}
