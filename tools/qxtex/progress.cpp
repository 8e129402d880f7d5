/*
 * Draws a progress line that overwrites itself, and ties it to a drawing through hooks. update
 * limits how often draw builds and prints the line, and shown_ records whether one is on the
 * terminal. The destructor calls finish, which erases a line still on show; once complete has
 * ended the line, shown_ is false and the full bar stays.
 */
#include "progress.h"

#include "signals.h"

#include <memory>

#include <sys/ioctl.h>
#include <unistd.h>

namespace qxtex {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
// Quick jobs finish before a bar would be worth reading.
constexpr auto kFirstDrawAfter = std::chrono::milliseconds(200);

// Falls back to 80 columns when the stream is no terminal or reports 20 columns or fewer.
int terminalWidth(FILE *out) {
  winsize size{};
  if (ioctl(fileno(out), TIOCGWINSZ, &size) == 0 && size.ws_col > 20) return size.ws_col;
  return 80;
}

std::string clockText(double seconds) {
  // The negated test catches NaN as well as negative values, such as the -1 that draw passes when
  // there is no rate yet. The upper limit is 99:59:59.
  if (!(seconds >= 0) || seconds > 359999) return "--:--";
  // Rounds to the nearest second: 59.6 becomes 60 and shows as 1:00, and 3725 shows as 1:02:05.
  long s = static_cast<long>(seconds + 0.5);
  char text[32];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

} // namespace

ProgressBar::ProgressBar(std::string label, bool enabled, FILE *out)
    : label_(std::move(label)), enabled_(enabled), out_(out), start_(Clock::now()),
      stageStart_(start_), lastDraw_(start_) {}

ProgressBar::~ProgressBar() {
  finish();
}

bool ProgressBar::wanted(bool quiet) {
  return !quiet && isatty(STDERR_FILENO);
}

void ProgressBar::setLabel(std::string label) noexcept {
  label_ = std::move(label);
}

void ProgressBar::setStage(std::string stage) noexcept {
  stage_ = std::move(stage);
  stageStart_ = Clock::now();
  // Dating the last draw back by a whole interval lets the next update redraw at once, if the
  // first-draw delay is over. start_ is left alone, so the time shown at completion covers all
  // stages.
  lastDraw_ = stageStart_ - kRedrawEvery;
}

void ProgressBar::update(long done, long total) noexcept {
  if (!enabled_) return;
  // Stored before the early return, so that complete knows the total even if the last rows were
  // never drawn.
  total_ = total;
  auto now = Clock::now();
  if (now - lastDraw_ < kRedrawEvery || now - start_ < kFirstDrawAfter) return;
  lastDraw_ = now;
  draw(done, total, false);
}

void ProgressBar::complete() noexcept {
  if (!shown_) return;
  draw(total_, total_, true);
  std::fputc('\n', out_);
  std::fflush(out_);
  shown_ = false;
}

void ProgressBar::draw(long done, long total, bool full) noexcept {
  if (total <= 0) return;
  // Without this limit filled could exceed barWidth, and the count of dots would go negative and
  // turn into a huge size_t.
  if (done > total) done = total;
  auto now = Clock::now();
  double elapsed = std::chrono::duration<double>(now - stageStart_).count();
  double rate = elapsed > 0 ? done / elapsed : 0;
  char tail[128];
  if (full) {
    double all = std::chrono::duration<double>(now - start_).count();
    std::snprintf(tail, sizeof tail, " 100%%  %ld rows  done in %s", total, clockText(all).c_str());
  } else {
    // With 512 of 2048 rows done after 2 s the rate is 256 rows/s, and the remaining 1536 rows
    // give 0:06 left.
    double left = rate > 0 ? (total - done) / rate : -1;
    std::snprintf(tail, sizeof tail, " %3d%%  %ld/%ld rows  %.0f rows/s  %s left",
                  static_cast<int>(100.0 * done / total), done, total, rate,
                  clockText(left).c_str());
  }
  std::string tailText = tail;
  std::string head = label_;
  if (!stage_.empty() && !full) head += " " + stage_;
  // One column stays free so that the cursor does not wrap to the next line, where the carriage
  // return could no longer reach the start of the bar.
  int width = terminalWidth(out_) - 1;
  int barWidth = width - static_cast<int>(head.size() + tailText.size()) - 4;
  std::string line = head;
  // With fewer than 10 cells to spare the bar is dropped and only the text is shown.
  if (barWidth >= 10) {
    if (barWidth > 40) barWidth = 40;
    int filled = static_cast<int>(static_cast<double>(barWidth) * done / total);
    line += " [" + std::string(static_cast<size_t>(filled), '#') +
            std::string(static_cast<size_t>(barWidth - filled), '.') + "]";
  }
  line += tailText;
  if (static_cast<int>(line.size()) > width) line.resize(static_cast<size_t>(width));
  // The escape sequence erases to the end of the line, so a shorter text leaves nothing of a
  // longer one behind.
  std::fprintf(out_, "\r%s\x1b[K", line.c_str());
  std::fflush(out_);
  shown_ = true;
}

void ProgressBar::finish() noexcept {
  if (!shown_) return;
  std::fprintf(out_, "\r\x1b[K");
  std::fflush(out_);
  shown_ = false;
}

DrawHooks drawingHooks(ProgressBar &bar) {
  DrawHooks hooks;
  // The stage of the rows counted last; a new stage starts the count again.
  auto stage = std::make_shared<int>(-1);
  hooks.progress = [&bar, stage](DrawStage now, long done, long total) {
    // The stage is set only when it changes: setting it at each call would restart the rate and
    // defeat the redraw limit. The shared pointer lets copies of the hook see the same stage.
    if (*stage != static_cast<int>(now)) {
      *stage = static_cast<int>(now);
      bar.setStage(now == DrawStage::Drawing ? "drawing" : "writing");
    }
    bar.update(done, total);
  };
  hooks.stop = [] { return interruptRequested(); };
  hooks.warning = [&bar](const std::string &warning) {
    // Warnings go on lines of their own: a bar on show is erased first and
    // drawn again at its next update.
    bar.finish();
    std::fprintf(stderr, "qxtex: warning: %s\n", warning.c_str());
  };
  return hooks;
}

} // namespace qxtex
