// What a signal that ends a host program leaves behind: nothing. Every
// temporary file the host layer makes is remembered here while it exists,
// and a terminating signal removes them all before the program ends.
//
//   - SIGINT, SIGTERM, SIGHUP and SIGQUIT stop the tool with a line on
//     standard error ("PROGRAM: interrupted" for SIGINT) and exit status 128 +
//     the signal's number. During long work (after installInterruptHandler,
//     errors.h) the first one only asks the work to stop at its next check,
//     so that it unwinds and cleans up as on any failure; a second one, or
//     one at any other time, removes the temporaries and ends the tool at once.
//   - Every other signal whose default is to end the process (SIGPIPE,
//     SIGALRM, SIGUSR1, SIGABRT, the real-time signals, ...) removes the
//     temporaries and then ends the tool as it would have without the tool's
//     handler (SIGPIPE silently, as usual for a closed pipe).
//   - SIGXFSZ is ignored: a write beyond the file-size limit fails with EFBIG
//     and is reported like a full disk.
#pragma once

#include <csignal>

namespace qxtex {

// Thrown at the next check after a stop signal (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT) asked long work to stop; the tool then exits with 128 + signal.
struct Interrupted {
  int signal;
};

// During long work (drawing, the gallery) a first stop signal sets a flag
// that the loops and the drawing's progress callback look at, so that the
// tool stops within a row and removes its temporary files as it unwinds
// (below). A drawing hears of it through its stop hook (drawing.h). It is
// called after the input is read, so that a signal while
// reading ends the tool at once.
void installInterruptHandler();
bool interruptRequested();
// Throws Interrupted when a stop signal arrived during long work.
void checkInterrupt();
// The stop signal that arrived during long work; 0 for none.
int stopSignal();
// What a first stop signal during long work does, for a program that takes
// its stop signals on a thread of its own (sigwait) instead of a handler.
void requestStop(int signal);
// The stop signals (SIGINT, SIGTERM, SIGHUP, SIGQUIT), in set.
void stopSignals(sigset_t *set);
// Removes every temporary remembered now; safe in a signal handler.
void removeTemporaries();

// Installs the handlers; a program's main calls it first, with the name its
// messages begin with ("qxtex"). A library host that lives in another
// program's process (the Python package) installs none: the temporaries
// are still remembered, and removed by nobody but their owner.
void installSignalCleanup(const char *program);

// Remembers a temporary file's name until it is forgotten. Call it with
// signals held from before the file is made, so that no signal falls between
// making and remembering. Names longer than a path can be are not kept.
void rememberTemporary(const char *path);
// Forgets it again (after it was renamed or removed).
void forgetTemporary(const char *path);

// Holds the handled signals on this thread for its lifetime: they are
// delivered when it ends. Work that makes a temporary nobody remembers (the
// library's own, beside a file it saves) runs under it.
class SignalsHeld {
public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld &) = delete;
  SignalsHeld &operator=(const SignalsHeld &) = delete;

private:
  sigset_t saved_; // the thread's signal mask before
};

// Holds the handled signals on this thread until the tool ends: once it
// reports a stop, a repeated signal must not report it again.
void holdSignalsUntilExit();

// The line that says the tool was stopped by a stop signal, newline included.
const char *stopMessage(int signal);

} // namespace qxtex
