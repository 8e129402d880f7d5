// The signal handlers, the stop flag of long work and the names of the
// temporaries a signal removes. A handler does only what is safe in one:
// atomic loads and stores, unlink, write, sigaction, raise and _exit.

#include "signals.h"

#include "errors.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace qxtex {
namespace {

// The tool makes few temporaries at a time (an output, a scratch copy):
// these slots hold far more.
constexpr int kSlots = 16;
constexpr size_t kNameMax = 4096;

struct Slot {
  std::atomic<bool> live{false};
  char path[kNameMax];
};
Slot gSlots[kSlots];

// Lock-free atomics, safe in a handler and between threads alike.
std::atomic<int> gLongWork{0};   // a first stop signal only sets the flag
std::atomic<int> gStopSignal{0}; // the stop signal received during long work
static_assert(std::atomic<int>::is_always_lock_free);

// The lines that say the program was stopped, made once before any handler
// is installed (a handler only reads them): "PROGRAM: interrupted\n", ...
constexpr size_t kMessageMax = 96;
char gMessages[4][kMessageMax] = {"interrupted\n", "interrupted by SIGTERM\n",
                                  "interrupted by SIGHUP\n", "interrupted by SIGQUIT\n"};

void nameMessages(const char *program) {
  static const char *const kTails[4] = {"interrupted", "interrupted by SIGTERM",
                                        "interrupted by SIGHUP", "interrupted by SIGQUIT"};
  for (int i = 0; i < 4; ++i)
    std::snprintf(gMessages[i], kMessageMax, "%.48s: %s\n", program, kTails[i]);
}

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// Signals whose default ends the process and that no fault raises.
constexpr int kEndingSignals[] = {SIGPIPE, SIGALRM, SIGUSR1,   SIGUSR2, SIGVTALRM, SIGPROF,
                                  SIGXCPU, SIGIO,   SIGSTKFLT, SIGPWR,  SIGABRT};

bool isStopSignal(int signal) {
  for (int s : kStopSignals)
    if (s == signal) return true;
  return false;
}

void say(const char *text) {
  size_t n = std::strlen(text);
  while (n > 0) {
    ssize_t put = ::write(STDERR_FILENO, text, n);
    if (put <= 0) return;
    text += put;
    n -= static_cast<size_t>(put);
  }
}

extern "C" void onSignal(int signal) {
  if (isStopSignal(signal)) {
    int none = 0;
    if (gLongWork.load() && gStopSignal.compare_exchange_strong(none, signal)) {
      return;
    }
    removeTemporaries();
    say(stopMessage(signal));
    ::_exit(128 + signal);
  }
  // Ends the tool as the signal's default would: the signal is held while
  // this handler runs and arrives again, with the default action, once it
  // returns.
  removeTemporaries();
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  raise(signal);
}

// Every signal the handler takes, in set.
void handledSignals(sigset_t *set) {
  sigemptyset(set);
  for (int s : kStopSignals) sigaddset(set, s);
  for (int s : kEndingSignals) sigaddset(set, s);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaddset(set, s);
}

} // namespace

void removeTemporaries() {
  for (Slot &slot : gSlots)
    if (slot.live.load(std::memory_order_acquire)) ::unlink(slot.path);
}

void installSignalCleanup(const char *program) {
  nameMessages(program);
  sigset_t all;
  handledSignals(&all);
  struct sigaction action = {};
  action.sa_handler = onSignal;
  // Reads and writes go on across a stop signal during long work; every
  // handled signal is held while the handler runs.
  action.sa_flags = SA_RESTART;
  action.sa_mask = all;
  for (int s = 1; s <= SIGRTMAX; ++s) {
    if (!sigismember(&all, s)) continue;
    // A signal ignored by whoever started the tool stays ignored (nohup).
    struct sigaction before;
    if (sigaction(s, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(s, &action, nullptr);
  }
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

void installInterruptHandler() {
  gLongWork = 1;
}

bool interruptRequested() {
  return gStopSignal != 0;
}

void checkInterrupt() {
  if (const int signal = gStopSignal.load()) throw Interrupted{signal};
}

void rememberTemporary(const char *path) {
  if (std::strlen(path) >= kNameMax) return;
  for (Slot &slot : gSlots) {
    if (slot.live.load(std::memory_order_relaxed)) continue;
    std::strcpy(slot.path, path);
    slot.live.store(true, std::memory_order_release);
    return;
  }
}

void forgetTemporary(const char *path) {
  for (Slot &slot : gSlots) {
    if (slot.live.load(std::memory_order_relaxed) && std::strcmp(slot.path, path) == 0) {
      slot.live.store(false, std::memory_order_release);
      return;
    }
  }
}

SignalsHeld::SignalsHeld() {
  sigset_t all;
  handledSignals(&all);
  pthread_sigmask(SIG_BLOCK, &all, &saved_);
}

SignalsHeld::~SignalsHeld() {
  pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

void holdSignalsUntilExit() {
  sigset_t all;
  handledSignals(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

const char *stopMessage(int signal) {
  switch (signal) {
  case SIGTERM:
    return gMessages[1];
  case SIGHUP:
    return gMessages[2];
  case SIGQUIT:
    return gMessages[3];
  default:
    return gMessages[0];
  }
}

int stopSignal() {
  return gStopSignal;
}

void requestStop(int signal) {
  int none = 0;
  gStopSignal.compare_exchange_strong(none, signal);
}

void stopSignals(sigset_t *set) {
  sigemptyset(set);
  for (int s : kStopSignals) sigaddset(set, s);
}

} // namespace qxtex
