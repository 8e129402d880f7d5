// What a reader found when it gave up: the first failure of a read, the
// position where it stopped and a line saying what was there. Readers take
// an optional report; without one they note nothing and read exactly as
// with one.
#pragma once

#include <cstdarg>
#include <cstdint>

namespace qx {

inline constexpr int32_t kReportDetailBytes = 128;

struct ReadReport {
  int16_t result;                  // 0 until a failure is noted
  int64_t offset;                  // see noteFailure
  char detail[kReportDetailBytes]; // what was found; empty until a failure is noted
  // Set by whoever hands the report on to a nested reader:
  int64_t base;       // file offset of the stream's first byte (the TIFF tag's data)
  const char *source; // how details name the stream; "file" when null
  const char *part;   // the part of the stream being read (set by the object-stream reader)
};

// The noun that details use for the stream.
const char *reportSource(const ReadReport *report);

// Notes a failure unless one is noted already: the innermost step that fails
// notes it first, and the steps it returns through keep that note. offset is
// base + position, the stream position where reading stopped: the end of the
// data when it ran out, else the byte after the value that was refused.
// Nothing happens for a null report. Answers result.
int16_t noteFailure(ReadReport *report, int16_t result, int64_t position, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
int16_t noteFailureV(ReadReport *report, int16_t result, int64_t position, const char *format,
                     va_list args);
// The same, replacing a failure noted before: for a caller that knows better
// what a failure of a step means.
int16_t restateFailure(ReadReport *report, int16_t result, int64_t position, const char *format,
                       ...) __attribute__((format(printf, 4, 5)));

// Writes up to n bytes as a quoted text, bytes outside printable ASCII as
// \xNN, into out (always terminated; at most 4 n + 3 bytes).
void quoteBytes(const void *bytes, int32_t n, char *out, int32_t outBytes);

} // namespace qx
