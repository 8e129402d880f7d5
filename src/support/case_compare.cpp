// Comparison of texts without regard to the case of A..Z.

#include "support/case_compare.h"

namespace qx {
namespace {

// The letters A..Z lowered; every other character as it is.
int lowered(signed char c) {
  return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

} // namespace

int32_t compareIgnoringCase(const char *a, const char *b) {
  for (;; ++a, ++b) {
    int x = lowered(static_cast<signed char>(*a));
    int y = lowered(static_cast<signed char>(*b));
    if (x != y) return x - y;
    if (x == 0) return 0;
  }
}

} // namespace qx
