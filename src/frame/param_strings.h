// The parameter-description strings that a host reads by id.
#pragma once

#include <cstdint>

namespace qx {

// The UTF-8 text of id (28937..29135), or null for an id outside the table.
const char *ParamString(int32_t id);

} // namespace qx
