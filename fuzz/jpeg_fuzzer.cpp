// qxtex's picture readers from JPEG seeds (fuzz/seeds/jpeg/); see
// picture_fuzz.h.

#include "picture_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  qxfuzz::fuzzPictureReaders(data, size);
  return 0;
}
