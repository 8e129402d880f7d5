// How reading and writing recipes fails: a ToolError carries one line naming
// the input and the fault. qxtex reports it on standard error ("qxtex: " and
// its text) with exit status 1, a UsageError the same way with status 2; the
// Python package raises it as an exception.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace qxtex {

struct ToolError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The command line asked for something that cannot be done as written.
struct UsageError : ToolError {
  using ToolError::ToolError;
};

// A ToolError whose text names the file or input it is about. The text is
// kept to one line (see oneLine), whatever names and keys from the input it
// quotes.
[[noreturn]] void fail(std::string_view origin, std::string_view what);

// text with its control characters written as escapes (\n, \t, \x01).
std::string oneLine(std::string_view text);

} // namespace qxtex
