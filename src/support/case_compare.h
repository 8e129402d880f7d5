// Comparison of texts without regard to the case of A..Z.
#pragma once

#include <cstdint>

namespace qx {

// Characters compare as signed 8-bit values: the answer is the difference of
// the first lowered characters that differ, 0 for texts equal but for case.
int32_t compareIgnoringCase(const char *a, const char *b);

} // namespace qx
