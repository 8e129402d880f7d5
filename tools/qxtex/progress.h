// The progress bar on standard error: what is being done (the drawing, then
// the writing of the picture), rows done, rate and time left, redrawn at most
// ten times a second so that it costs nothing next to the work. It shows only
// on a terminal, once the work has taken a moment; when the work is complete
// it shows 100 % and stays on its line, and when the work stops short it
// erases itself.
#pragma once

#include "drawing.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace qxtex {

class ProgressBar {
public:
  // enabled: whether to show anything (standard error is a terminal and the
  // user did not ask for quiet). out is where the bar is drawn.
  ProgressBar(std::string label, bool enabled, FILE *out = stderr);
  ~ProgressBar();
  ProgressBar(const ProgressBar &) = delete;
  ProgressBar &operator=(const ProgressBar &) = delete;

  // What the rows counted from now on are for ("drawing", "writing"): the
  // count, rate and time left start again, and a bar on show is redrawn at
  // the next update.
  void setStage(std::string stage) noexcept;
  // Cheap to call for every row: redraws only when due.
  void update(long done, long total) noexcept;
  // The work is complete: a bar on show is drawn full, with the time the
  // work took, and its line ended.
  void complete() noexcept;
  // Erases the bar.
  void finish() noexcept;
  void setLabel(std::string label) noexcept;

  // Whether a bar should show by default: standard error is a terminal.
  static bool wanted(bool quiet);

private:
  void draw(long done, long total, bool full) noexcept;

  std::string label_, stage_;
  bool enabled_;
  FILE *out_;
  bool shown_ = false;
  long total_ = 0;
  std::chrono::steady_clock::time_point start_, stageStart_, lastDraw_;
};

// The hooks of a drawing (drawing.h) for the terminal: the bar follows the
// drawing and then the writing, a stop signal (signals.h) stops the drawing,
// and each picture that cannot be read is one warning line on standard
// error ("qxtex: warning: picture FILE: REASON"), the bar erased first. The
// bar must outlive the drawing.
DrawHooks drawingHooks(ProgressBar &bar);

} // namespace qxtex
