// The parameter-description string table that a host reads by id to build its editing controls:
// titles, help texts and menus of every lighting and shader parameter, group names, month and
// weekday names. The rows themselves live in res/param_strings.inc.
#include "frame/param_strings.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace qx {
namespace {

struct ParamString {
  int32_t id;
  const char8_t *text; // UTF-8, zero-terminated
};

constexpr ParamString kParamStrings[] = {
#include "param_strings.inc"
};

// 53 parameter triples, 2 group names, 12 short and 12 long month names, 7 short and 7 long
// weekday names: every id of the range has its row.
static_assert(std::size(kParamStrings) == 53 * 3 + 2 + 12 + 12 + 7 + 7);
static_assert(std::size(kParamStrings) == kLastParamStringId - kFirstParamStringId + 1);

consteval bool rowsFollowIds() {
  for (std::size_t i = 0; i < std::size(kParamStrings); ++i) {
    if (kParamStrings[i].id != kFirstParamStringId + static_cast<int32_t>(i)) return false;
    if (kParamStrings[i].text == nullptr) return false;
  }
  return true;
}
// The lookup indexes the table by id - kFirstParamStringId.
static_assert(rowsFollowIds(), "rows must be consecutive ids in ascending order, each with text");

} // namespace

const char *paramString(int32_t id) {
  if (id < kFirstParamStringId || id > kLastParamStringId) return nullptr;
  // char8_t and char share their representation; the host receives plain UTF-8 bytes.
  return reinterpret_cast<const char *>(kParamStrings[id - kFirstParamStringId].text);
}

} // namespace qx
