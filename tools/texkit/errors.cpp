/*
 * Joins origin and fault into the text of a ToolError, escaping control characters before it is
 * thrown.
 */
#include "errors.h"

namespace qxtex {

std::string oneLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Unsigned, so that bytes from 0x80 up, as in UTF-8 letters, pass unchanged instead of
    // comparing as negative.
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7f) {
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      out += escape;
    }
  }
  return out;
}

void fail(std::string_view origin, std::string_view what) {
  std::string text(origin);
  text += ": ";
  text += what;
  throw ToolError(oneLine(text));
}

} // namespace qxtex
