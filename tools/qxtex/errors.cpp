#include "errors.h"

#include <csignal>
#include <cstdio>

namespace qxtex {
namespace {

volatile std::sig_atomic_t gInterrupted = 0;

extern "C" void onInterrupt(int) {
  gInterrupted = 1;
}

} // namespace

std::string oneLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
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

void installInterruptHandler() {
  // Reads and writes go on across the signal. Repeats change nothing (some
  // senders, such as timeout, deliver the signal twice).
  struct sigaction action = {};
  action.sa_handler = onInterrupt;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool interruptRequested() {
  return gInterrupted != 0;
}

void checkInterrupt() {
  if (gInterrupted) throw Interrupted{};
}

} // namespace qxtex
