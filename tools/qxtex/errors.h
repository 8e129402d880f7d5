// How the tool fails: a ToolError is reported as one line on standard error
// ("qxtex: " and its text) with exit status 1; a UsageError the same way with
// status 2; an interrupt (Ctrl-C) ends the work in hand with status 130.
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

// Thrown at the next check after the user interrupted the tool.
struct Interrupted {};

// A ToolError whose text names the file or input it is about. The text is
// kept to one line (see oneLine), whatever names and keys from the input it
// quotes.
[[noreturn]] void fail(std::string_view origin, std::string_view what);

// text with its control characters written as escapes (\n, \t, \x01).
std::string oneLine(std::string_view text);

// During long work (drawing, the gallery) SIGINT and SIGTERM set a flag that
// the loops and the drawing's progress callback look at, so that the tool
// stops within a row and removes its temporary files. It is installed after
// the input is read, so that an interrupt while reading ends the tool as usual.
void installInterruptHandler();
bool interruptRequested();
// Throws Interrupted when an interrupt was requested.
void checkInterrupt();

} // namespace qxtex
