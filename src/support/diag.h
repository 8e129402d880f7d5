// Diagnostics shared by every subsystem: the formatted diagnostic output, the
// file-and-line text and the assertion report.
#pragma once

#include <cstdint>

namespace qx {

// Formats a printf-style text and sends it to the outputs whose switches are
// on (numbered log files "qxdlog.NNN", the debugger channel = standard error).
// Answers 1 when both switches are off, the bytes written to the log file (or
// -1 on a failed write) when the log-file switch is on.
int32_t dprintf(const char *format, ...) __attribute__((format(printf, 1, 2)));

// "File '%s'; Line %d" in a per-thread buffer that the next call on the same
// thread overwrites.
const char *FileLineText(const char *file, int line);

// Answers condition when it is non-zero; otherwise reports the failure and
// ends the process at once with status -1.
int32_t AssertCheck(int32_t condition, const char *text, const char *file, int line);

// Where a message box would ask the user, the library reports the text on
// the diagnostic output and standard error and goes on as if "Ignore" had
// been chosen.
void ReportMessage(const char *caption, const char *text);

// The diagnostic switches; build settings, changed only by tests.
struct DiagSwitches {
  int16_t logFile;
  int16_t debugger;
};
DiagSwitches &diagSwitches();

// Log-file counter: the number used in the next log-file name.
int32_t diagLogCounter();

} // namespace qx

#define QX_ASSERT(cond, text) ::qx::AssertCheck((cond) ? 1 : 0, text, __FILE__, __LINE__)
