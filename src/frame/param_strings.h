// The parameter-description string table (QXE_LoadString): titles, help
// texts and menus of the lighting and shader parameters, group, month and
// weekday names.
#pragma once

#include <cstdint>

namespace qx {

inline constexpr int32_t kFirstParamStringId = 28937;
inline constexpr int32_t kLastParamStringId = 29135;

// The zero-terminated UTF-8 text of a string id, constant and owned by the
// library; null for an id outside 28937..29135.
const char *paramString(int32_t id);

} // namespace qx
