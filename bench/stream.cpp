// Writing and reading about 100 KB through a RAM stream in small pieces, as
// the object stream does with its numbers and byte strings.

#include "persist/stream.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Times a full write, rewind and read-back of one RAM file, at several piece sizes for raw bytes
// and in 64-byte blocks for swapped 32-bit words. Creating, opening, closing and freeing the file
// lie inside the timed loop, so they count too.
constexpr int32_t kTotal = 100 * 1024;

void RamStreamWriteRead(benchmark::State &state) {
  const auto piece = static_cast<int32_t>(state.range(0));
  std::vector<unsigned char> bytes(static_cast<size_t>(piece), 0x5A);
  std::vector<unsigned char> back(static_cast<size_t>(piece));
  for (auto _ : state) {
    qx::RamFile *file = qx::ramFileNew(0);
    qx::Stream s{};
    qx::streamOpen(&s, qx::ramFileName(file), 1);
    // kTotal is a multiple of each piece size registered below, so the loop ends at exactly 102400
    // bytes: 1600 calls for 64.
    for (int32_t done = 0; done < kTotal; done += piece) qx::streamWrite(&s, bytes.data(), piece);
    qx::streamSeek(&s, 0, 0);
    for (int32_t done = 0; done < kTotal; done += piece) qx::streamRead(&s, back.data(), piece);
    benchmark::DoNotOptimize(back.data());
    qx::streamClose(&s);
    qx::ramFileFree(file);
  }
  // Doubled because each byte is both written and read.
  state.SetBytesProcessed(state.iterations() * int64_t{kTotal} * 2);
}
BENCHMARK(RamStreamWriteRead)->Arg(2)->Arg(8)->Arg(64);

void RamStreamSwapped32(benchmark::State &state) {
  const uint32_t values[16] = {0x01020304};
  uint32_t back[16];
  for (auto _ : state) {
    qx::RamFile *file = qx::ramFileNew(0);
    qx::Stream s{};
    qx::streamOpen(&s, qx::ramFileName(file), 1);
    // Sixteen 4-byte values make the 64 bytes a step counts.
    for (int32_t done = 0; done < kTotal; done += 64) qx::writeSwapped32(&s, 16, values);
    qx::streamSeek(&s, 0, 0);
    for (int32_t done = 0; done < kTotal; done += 64) qx::readSwapped32(&s, 16, back);
    benchmark::DoNotOptimize(back);
    qx::streamClose(&s);
    qx::ramFileFree(file);
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kTotal} * 2);
}
BENCHMARK(RamStreamSwapped32);

} // namespace

BENCHMARK_MAIN();
