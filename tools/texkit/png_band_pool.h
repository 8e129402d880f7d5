// The threads that encode a PNG's bands (png_bands.h): the writer fills bands
// in order and hands them over; the pool's threads encode them in any order;
// the writer takes them back in order to write them. A window of a few bands
// a thread bounds the memory the bands hold, whatever the picture's height.
#pragma once

#include "png_bands.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qxtex {

class PngBandPool {
public:
  // Encodes the bands of a picture width pixels wide at depth 8 or 16, of
  // which there are `bands`, on `threads` threads (0: one per core), never
  // more than there are bands; with one, the bands are encoded on the calling
  // thread as they are handed over. Throws std::bad_alloc when memory runs
  // out; makes do with the threads it could start.
  PngBandPool(int width, PngLayout layout, int threads, int bands);
  // Stops the threads once the band each one encodes is done.
  ~PngBandPool();
  PngBandPool(const PngBandPool &) = delete;
  PngBandPool &operator=(const PngBandPool &) = delete;

  // The threads that encode (0: the calling thread does).
  int threads() const { return static_cast<int>(workers_.size()); }

  // Whether every band of the window is handed over and not yet taken back:
  // take the oldest back before filling another.
  bool full() const { return submitted_ - released_ == static_cast<long>(slots_.size()); }
  // Whether every band handed over was taken back.
  bool empty() const { return submitted_ == released_; }

  // The band to fill next; handed over by submit().
  PngBand &filling() { return slots_[submitted_ % slots_.size()]->band; }
  void submit();

  // Waits for the oldest band handed over and not taken back to be encoded;
  // it stays as it is until release().
  PngBand &oldest();
  void release() { ++released_; }

private:
  struct Slot {
    PngBand band;
    bool done = false;
  };
  void work(PngBandCoder &coder);

  std::vector<std::unique_ptr<Slot>> slots_;
  std::vector<std::unique_ptr<PngBandCoder>> coders_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable handed_, encoded_;
  long submitted_ = 0, taken_ = 0, released_ = 0;
  bool stop_ = false;
};

} // namespace qxtex
