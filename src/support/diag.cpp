// Diagnostic output, file-and-line texts and assertion reports.

#include "support/diag.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>

namespace qx {
namespace {

DiagSwitches gSwitches{QX_DIAG_LOGFILE, QX_DIAG_DEBUGGER};
int gLogFile = -1;   // open log file, kept open for the rest of the process
int32_t gLogCounter; // number used in the next log-file name
thread_local char gFileLineText[384];
std::mutex gDiagMutex; // guards the log file and its counter, keeps lines whole

// Names tried for one message before the log file is given up for it.
constexpr int kLogNamesPerMessage = 1000;

// Creates the next log file that no other process holds. A file locked by
// another process is skipped for the next number.
void openLogFile() {
  for (int tries = 0; tries < kLogNamesPerMessage && gLogFile < 0; ++tries) {
    char name[32];
    std::snprintf(name, sizeof name, "qxdlog.%03d", static_cast<int>(gLogCounter));
    ++gLogCounter;
    int fd = ::open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd, 0) != 0) {
      ::close(fd);
      continue;
    }
    gLogFile = fd;
  }
}

} // namespace

DiagSwitches &diagSwitches() {
  return gSwitches;
}
int32_t diagLogCounter() {
  std::lock_guard<std::mutex> lock(gDiagMutex);
  return gLogCounter;
}

void ReportMessage(const char *caption, const char *text) {
  std::fprintf(stderr, "%s: %s", caption, text);
  size_t n = std::strlen(text);
  if (n == 0 || text[n - 1] != '\n') std::fputc('\n', stderr);
}

int32_t dprintf(const char *format, ...) {
  if (!gSwitches.logFile && !gSwitches.debugger) return 1;
  std::lock_guard<std::mutex> lock(gDiagMutex);
  if (gSwitches.logFile && gLogFile < 0) openLogFile();

  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args); // longer texts are cut
  va_end(args);

  // Every line feed becomes carriage return + line feed: room for one extra
  // byte per character of the text.
  char copy[2 * sizeof text];
  size_t n = 0;
  for (const char *p = text; *p; ++p) {
    if (*p == '\n') copy[n++] = '\r';
    copy[n++] = *p;
  }
  copy[n] = '\0';

  int32_t result = static_cast<int32_t>(n);
  if (gSwitches.logFile) {
    ssize_t written = gLogFile >= 0 ? ::write(gLogFile, copy, n) : -1;
    if (written != static_cast<ssize_t>(n)) {
      ReportMessage("qxdiag", "dprintf: _lwrite to log file failed!");
      result = -1;
    } else {
      result = static_cast<int32_t>(written);
    }
  }
  if (gSwitches.debugger) std::fputs(copy, stderr);
  return result;
}

const char *FileLineText(const char *file, int line) {
  std::snprintf(gFileLineText, sizeof gFileLineText, "File '%s'; Line %d", file, line);
  return gFileLineText;
}

int32_t AssertCheck(int32_t condition, const char *text, const char *file, int line) {
  if (condition) return condition;
  char report[512];
  std::snprintf(report, sizeof report, "assert(%s) failed!\n", text);
  const char *where = FileLineText(file, line);
  dprintf("%s\n%s\n", report, where);
  // The process ends here; the report must be seen even when the diagnostic
  // switches are off.
  std::fprintf(stderr, "%s\n%s\n", report, where);
  std::fflush(stderr);
  ::_exit(255);
}

} // namespace qx
