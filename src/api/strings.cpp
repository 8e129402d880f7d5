// The exports of texts: the parameter-description strings and the case-blind
// comparison.

#include "frame/param_strings.h"
#include "support/case_compare.h"

#include "qx32100.h"

extern "C" {

const char *QXE_LoadString(int32_t id) {
  return qx::paramString(id);
}

int32_t strcmpi(const char *a, const char *b) {
  return qx::compareIgnoringCase(a, b);
}

} // extern "C"
