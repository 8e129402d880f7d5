// Noting where and why a read failed.

#include "persist/read_report.h"

#include <cstdarg>
#include <cstdio>

namespace qx {
namespace {

// Fills a report with the reason a read stopped, and renders raw bytes as text. The noting calls
// write only while the report's result is 0, whereas restateFailure overwrites; both end in fill,
// which needs a non-null report. Each hands its result back, so a reader can note and return in
// one statement.
void fill(ReadReport *report, int16_t result, int64_t position, const char *format, va_list args) {
  report->result = result;
  // A negative position counts as 0: with base 100, position -1 gives offset 100 and position 8
  // gives 108.
  report->offset = report->base + (position > 0 ? position : 0);
  std::vsnprintf(report->detail, sizeof report->detail, format, args);
}

} // namespace

const char *reportSource(const ReadReport *report) {
  return report && report->source ? report->source : "file";
}

int16_t noteFailureV(ReadReport *report, int16_t result, int64_t position, const char *format,
                     va_list args) {
  if (report && report->result == 0 && result != 0) fill(report, result, position, format, args);
  return result;
}

int16_t noteFailure(ReadReport *report, int16_t result, int64_t position, const char *format, ...) {
  va_list args;
  va_start(args, format);
  noteFailureV(report, result, position, format, args);
  va_end(args);
  return result;
}

int16_t restateFailure(ReadReport *report, int16_t result, int64_t position, const char *format,
                       ...) {
  if (!report || result == 0) return result;
  va_list args;
  va_start(args, format);
  fill(report, result, position, format, args);
  va_end(args);
  return result;
}

void quoteBytes(const void *bytes, int32_t n, char *out, int32_t outBytes) {
  if (outBytes <= 0) return;
  const auto *b = static_cast<const unsigned char *>(bytes);
  int32_t at = 0;
  auto put = [&](const char *text) {
    // The last byte is kept for the terminator, so a small buffer may cut an escape short or lose
    // the closing quote.
    for (; *text && at < outBytes - 1; ++text) out[at++] = *text;
  };
  put("\"");
  for (int32_t i = 0; i < n; ++i) {
    char piece[5];
    // Quotes and backslashes are escaped too, keeping the delimiters unambiguous; \x22 plus its
    // terminator exactly fills piece.
    if (b[i] >= 0x20 && b[i] < 0x7F && b[i] != '"' && b[i] != '\\')
      std::snprintf(piece, sizeof piece, "%c", b[i]);
    else
      std::snprintf(piece, sizeof piece, "\\x%02X", b[i]);
    put(piece);
  }
  put("\"");
  out[at] = '\0';
}

} // namespace qx
