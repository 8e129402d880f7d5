// The progress bar on standard error: rows done, rate and time left, redrawn
// at most ten times a second so that it costs nothing next to the drawing.
// It shows only on a terminal and erases itself when done.
#pragma once

#include <chrono>
#include <string>

namespace qxtex {

class ProgressBar {
public:
  // enabled: whether to show anything (standard error is a terminal and the
  // user did not ask for quiet).
  ProgressBar(std::string label, bool enabled);
  ~ProgressBar();
  ProgressBar(const ProgressBar &) = delete;
  ProgressBar &operator=(const ProgressBar &) = delete;

  // Cheap to call for every row: redraws only when due.
  void update(long done, long total) noexcept;
  // Erases the bar.
  void finish() noexcept;
  void setLabel(std::string label) noexcept;

  // Whether a bar should show by default: standard error is a terminal.
  static bool wanted(bool quiet);

private:
  void draw(long done, long total) noexcept;

  std::string label_;
  bool enabled_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_, lastDraw_;
};

} // namespace qxtex
