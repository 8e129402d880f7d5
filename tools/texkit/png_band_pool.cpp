#include "png_band_pool.h"

#include "signals.h"

#include <algorithm>
#include <system_error>

namespace qxtex {
namespace {

// More threads than this encode no faster: the writer's own thread, which
// copies the rows in and writes the bands out, cannot keep them busy. Each
// thread holds two bands in hand and one being filtered, with their deflated
// data: about 1.7 MiB at the band size.
constexpr int kMaxThreads = 32;

// Bands in hand per encoding thread: one being encoded, one waiting.
constexpr int kBandsPerThread = 2;

} // namespace

PngBandPool::PngBandPool(int width, PngLayout depth, int threads, int bands) {
  int wanted = threads > 0 ? threads : static_cast<int>(std::thread::hardware_concurrency());
  wanted = std::clamp(std::min(wanted, bands), 1, kMaxThreads);
  const int rows = pngBandRows(width, depth);
  const size_t rowBytes = pngSourceRowBytes(width, depth);
  const size_t bound = pngDeflatedBound(pngFilteredRowBytes(width, depth) * rows);
  const int window = wanted == 1 ? 1 : kBandsPerThread * wanted;
  for (int i = 0; i < window; ++i) {
    auto slot = std::make_unique<Slot>();
    slot->band.rows.resize(rowBytes * (static_cast<size_t>(rows) + 1));
    slot->band.deflated.resize(bound);
    slots_.push_back(std::move(slot));
  }
  for (int i = 0; i < wanted; ++i) coders_.push_back(std::make_unique<PngBandCoder>(width, depth));
  if (wanted == 1) return;
  // The threads start with the tool's signals held, so that these reach the
  // writer's thread, which stops the work.
  SignalsHeld held;
  for (int i = 0; i < wanted; ++i) {
    try {
      workers_.emplace_back([this, coder = coders_[i].get()] { work(*coder); });
    } catch (const std::system_error &) {
      break; // the threads started do the work
    }
  }
}

PngBandPool::~PngBandPool() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  handed_.notify_all();
  for (std::thread &worker : workers_) worker.join();
}

void PngBandPool::submit() {
  Slot &slot = *slots_[submitted_ % slots_.size()];
  if (workers_.empty()) {
    coders_.front()->encode(slot.band);
    slot.done = true;
    ++submitted_;
    return;
  }
  {
    std::lock_guard lock(mutex_);
    slot.done = false;
    ++submitted_;
  }
  handed_.notify_one();
}

PngBand &PngBandPool::oldest() {
  Slot &slot = *slots_[released_ % slots_.size()];
  std::unique_lock lock(mutex_);
  encoded_.wait(lock, [&] { return slot.done; });
  return slot.band;
}

void PngBandPool::work(PngBandCoder &coder) {
  for (;;) {
    Slot *slot;
    {
      std::unique_lock lock(mutex_);
      handed_.wait(lock, [&] { return stop_ || taken_ < submitted_; });
      if (stop_) return;
      slot = slots_[taken_++ % slots_.size()].get();
    }
    coder.encode(slot->band);
    {
      std::lock_guard lock(mutex_);
      slot->done = true;
    }
    encoded_.notify_all();
  }
}

} // namespace qxtex
