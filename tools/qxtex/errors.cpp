#include "errors.h"

#include <csignal>

namespace qxtex {
namespace {

volatile std::sig_atomic_t gInterrupted = 0;

extern "C" void onInterrupt(int) {
  gInterrupted = 1;
}

} // namespace

void fail(std::string_view origin, std::string_view what) {
  std::string text(origin);
  text += ": ";
  text += what;
  throw ToolError(text);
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
