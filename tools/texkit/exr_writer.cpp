#include "exr_writer.h"

#include "errors.h"

#include <IlmThreadPool.h>
#include <Imath/half.h>
#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfOutputFile.h>
#include <ImfStandardAttributes.h>
#include <ImfThreading.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <new>
#include <thread>
#include <vector>

namespace qxtex {
namespace {

// The library's output stream over a C stream. A failed write or seek is
// remembered: the library swallows what goes wrong while it writes the line
// offsets as the file closes, and the writer looks at it then.
class FileStream : public Imf::OStream {
public:
  FileStream(FILE *out, const std::string &name) : Imf::OStream(name.c_str()), out_(out) {}

  void write(const char c[], int n) override {
    if (n > 0 && std::fwrite(c, 1, static_cast<size_t>(n), out_) != static_cast<size_t>(n)) broke();
  }
  uint64_t tellp() override {
    off_t at = ftello(out_);
    if (at < 0) broke();
    return static_cast<uint64_t>(at);
  }
  void seekp(uint64_t pos) override {
    if (fseeko(out_, static_cast<off_t>(pos), SEEK_SET) != 0) broke();
  }

  int error() const { return error_; }

private:
  [[noreturn]] void broke() {
    error_ = errno ? errno : EIO;
    throw std::runtime_error(std::strerror(error_));
  }

  FILE *out_;
  int error_ = 0;
};

// The samples of a few rows of a band: R, G, B decoded from sRGB for a
// colour picture, A clamped to 0..1. The rows of a band are converted on the
// library's threads (the decoding's pow is the costly part), each row on its
// own: the bytes do not depend on the threads.
struct BandRows {
  const float *rgba;
  int64_t rowFloats;
  unsigned char *out;
  size_t outRow;
  int width, depth;
  bool colour;
};

void convertRows(const BandRows &b, int first, int end) {
  const size_t sample = b.depth == 16 ? sizeof(Imath::half) : sizeof(float);
  for (int y = first; y < end; ++y) {
    const float *in = b.rgba + y * b.rowFloats;
    unsigned char *to = b.out + b.outRow * static_cast<size_t>(y);
    for (int x = 0; x < b.width; ++x) {
      float v[4];
      for (int c = 0; c < 3; ++c) v[c] = b.colour ? srgbToLinear(in[4 * x + c]) : in[4 * x + c];
      const float a = in[4 * x + 3];
      v[3] = a > 0.0f ? (a < 1.0f ? a : 1.0f) : 0.0f;
      for (int c = 0; c < 4; ++c, to += sample) {
        if (b.depth == 16) {
          const Imath::half h(v[c]); // rounded to the nearest half
          std::memcpy(to, &h, sizeof h);
        } else {
          std::memcpy(to, &v[c], sizeof v[c]);
        }
      }
    }
  }
}

class ConvertTask : public IlmThread::Task {
public:
  ConvertTask(IlmThread::TaskGroup *group, const BandRows &band, int first, int end)
      : Task(group), band_(band), first_(first), end_(end) {}
  void execute() override { convertRows(band_, first_, end_); }

private:
  BandRows band_;
  int first_, end_;
};

constexpr int kRowsATask = 4;

} // namespace

float srgbToLinear(float encoded) {
  const double c = encoded > 0.0f ? (encoded < 1.0f ? encoded : 1.0) : 0.0;
  return static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
}

struct ExrWriter::State {
  FileStream stream;
  std::unique_ptr<Imf::OutputFile> file;
  std::vector<unsigned char> band; // the band's samples, four a pixel
  State(FILE *out, const std::string &name) : stream(out, name) {}
};

ExrWriter::ExrWriter(FILE *out, int width, int height, std::string origin, int depth, int threads,
                     bool colour)
    : width_(width), height_(height), depth_(depth), colour_(colour), origin_(std::move(origin)) {
  if (depth != 16 && depth != 32)
    fail(origin_, "internal error: an EXR of " + std::to_string(depth) + " bits a channel");
  try {
    state_ = std::make_unique<State>(out, origin_);
    const Imf::PixelType type = depth == 16 ? Imf::HALF : Imf::FLOAT;
    Imf::Header header(width, height);
    header.compression() = Imf::ZIP_COMPRESSION;
    for (const char *name : {"R", "G", "B", "A"})
      header.channels().insert(name, Imf::Channel(type));
    // The sRGB primaries and white point, which are also the format's
    // defaults: said rather than left to be assumed.
    if (colour) Imf::addChromaticities(header, Imf::Chromaticities());
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    const int workers = threads > 0 ? threads : cores > 0 ? cores : 1;
    // Blocks are compressed each on its own: the bytes do not depend on the
    // threads.
    if (Imf::globalThreadCount() != workers) Imf::setGlobalThreadCount(workers);
    state_->file = std::make_unique<Imf::OutputFile>(state_->stream, header, workers);
  } catch (const std::bad_alloc &) {
    fail(origin_, "out of memory for the EXR writer");
  } catch (const std::exception &e) {
    failed(e.what());
  }
}

ExrWriter::~ExrWriter() = default;

void ExrWriter::writeBand(const float *rgba, int64_t rowFloats, int rows) {
  if (rows < 0 || rowsIn_ + rows > height_)
    fail(origin_, "internal error: more rows than the picture has");
  const size_t sample = depth_ == 16 ? sizeof(Imath::half) : sizeof(float);
  const size_t pixel = 4 * sample, row = pixel * static_cast<size_t>(width_);
  try {
    std::vector<unsigned char> &band = state_->band;
    if (band.size() < row * static_cast<size_t>(rows)) band.resize(row * static_cast<size_t>(rows));
    const BandRows rowsOf{rgba, rowFloats, band.data(), row, width_, depth_, colour_};
    {
      // Waits for its tasks as it goes.
      IlmThread::TaskGroup group;
      for (int y = 0; y < rows; y += kRowsATask)
        IlmThread::ThreadPool::addGlobalTask(
            new ConvertTask(&group, rowsOf, y, std::min(y + kRowsATask, rows)));
    }
    // The frame buffer is addressed by picture row: its origin lies rowsIn_
    // rows above the band's first, and only the band's rows are read.
    const uintptr_t origin =
        reinterpret_cast<uintptr_t>(band.data()) - static_cast<uintptr_t>(rowsIn_) * row;
    const Imf::PixelType type = depth_ == 16 ? Imf::HALF : Imf::FLOAT;
    Imf::FrameBuffer frame;
    const char *names[4] = {"R", "G", "B", "A"};
    for (int c = 0; c < 4; ++c)
      frame.insert(names[c],
                   Imf::Slice(type, reinterpret_cast<char *>(origin + sample * c), pixel, row));
    state_->file->setFrameBuffer(frame);
    state_->file->writePixels(rows);
  } catch (const std::bad_alloc &) {
    fail(origin_, "out of memory while writing the EXR");
  } catch (const std::exception &e) {
    failed(e.what());
  }
  rowsIn_ += rows;
}

void ExrWriter::finish() {
  if (rowsIn_ != height_) fail(origin_, "internal error: the picture is incomplete");
  // Closing writes the table of line offsets; what goes wrong there the
  // stream remembers.
  state_->file.reset();
  if (state_->stream.error()) failed(std::strerror(state_->stream.error()));
}

void ExrWriter::failed(const char *reason) {
  const int error = state_ ? state_->stream.error() : 0;
  fail(origin_, std::string("cannot write EXR: ") + (error ? std::strerror(error) : reason));
}

} // namespace qxtex
