// How the tool fails: a ToolError is reported as one line on standard error
// ("qxtex: " and its text) with exit status 1; a UsageError the same way with
// status 2; a stop signal (Ctrl-C) ends the work in hand with status 128 +
// the signal's number (130 for Ctrl-C).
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

// Thrown at the next check after a stop signal (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT) asked long work to stop; the tool then exits with 128 + signal.
struct Interrupted {
  int signal;
};

// A ToolError whose text names the file or input it is about. The text is
// kept to one line (see oneLine), whatever names and keys from the input it
// quotes.
[[noreturn]] void fail(std::string_view origin, std::string_view what);

// text with its control characters written as escapes (\n, \t, \x01).
std::string oneLine(std::string_view text);

// During long work (drawing, the gallery) a first stop signal sets a flag
// that the loops and the drawing's progress callback look at, so that the
// tool stops within a row and removes its temporary files as it unwinds
// (signals.h). It is called after the input is read, so that a signal while
// reading ends the tool at once.
void installInterruptHandler();
bool interruptRequested();
// Throws Interrupted when a stop signal arrived during long work.
void checkInterrupt();

} // namespace qxtex
