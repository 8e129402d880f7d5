// The exported comparison of texts without regard to the case of A..Z.

#include "qx32100.h"

namespace {

// The letters A..Z lowered; every other character as it is.
int lowered(signed char c) {
  return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

} // namespace

// Characters compare as signed 8-bit values: the answer is the difference of
// the first lowered characters that differ, 0 for texts equal but for case.
extern "C" int32_t strcmpi(const char *a, const char *b) {
  for (;; ++a, ++b) {
    int x = lowered(static_cast<signed char>(*a));
    int y = lowered(static_cast<signed char>(*b));
    if (x != y) return x - y;
    if (x == 0) return 0;
  }
}
