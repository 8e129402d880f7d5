/*
 * Joins origin and message with a colon and throws a ToolError.
 */
#include "errors.h"

namespace qxtex {

void fail(std::string_view origin, std::string_view what) {
  std::string text(origin);
  text += ": ";
  text += what;
  throw ToolError(text);
}

} // namespace qxtex
