// The library started once per test program, as the tool starts it: a second
// QX_InitLibrary would make another noise space, and pictures drawn in this
// process would no longer match those the tool draws.
#pragma once

#include "qx32100.h"

inline bool libraryStarted() {
  static const bool started = QX_InitLibrary() == 0;
  return started;
}
