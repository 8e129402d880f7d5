// Start-up of the noise space: the permutation, RTable, the sine table and the
// wave sources, all seeded from RandomTable so that every run builds the same.
#include <array>
#include <bit>
#include <cmath>

#include "shading/noise.h"
#include "shading/noise_lanes.h"
#include "shading/random_table.h"
#include "support/diag.h"
#include "support/memory.h"
#include "support/rand.h"

namespace qx {

NoiseTables gNoiseTables{};

namespace {

// CRC-16/ARC: reflected polynomial 0xA001, initial value 0, no final XOR.
constexpr std::array<uint16_t, 256> kCrc16Table = [] {
  std::array<uint16_t, 256> table{};
  for (unsigned n = 0; n < 256; ++n) {
    unsigned c = n;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ 0xA001u : c >> 1;
    table[n] = static_cast<uint16_t>(c);
  }
  return table;
}();
static_assert(kCrc16Table.size() == 256);
static_assert(kCrc16Table[1] == 0xC0C1 && kCrc16Table[128] == 0xA001 && kCrc16Table[255] == 0x4040);

// 2 / 65535: maps a CRC onto -1..1.
constexpr double kCrcScale = 3.0518043793392844e-05;
// 1 / 32767 held in single precision, as the frequencies have always used it.
constexpr double kFrequencyScale = static_cast<double>(3.0518509e-05f);
static_assert(kFrequencyScale == 3.0518509447574615e-05);
// 2*pi/1000 to eleven decimals.
constexpr double kSineStep = 0.00628318530718;

// Next entry of RandomTable. The counter wraps without overflow after 2^32
// draws; the index stays inside the table either way.
int32_t drawRandom() {
  int32_t r = RandomTable[static_cast<uint32_t>(gNoiseTables.gnRandCount) % kRandomTableSize];
  gNoiseTables.gnRandCount =
      static_cast<int32_t>(static_cast<uint32_t>(gNoiseTables.gnRandCount) + 1u);
  return r;
}

int16_t *buildHashTable() {
  auto *table = static_cast<int16_t *>(QX_ALLOC_PTR(kHashTableSize * sizeof(int16_t)));
  if (!table) {
    dprintf("Cannot allocate memory for hash table\n");
    return nullptr;
  }
  dprintf("Seeding noise() space...\n");
  for (int i = 0; i < kHashTableSize; ++i) table[i] = static_cast<int16_t>(i);
  // Each swap partner comes from the whole table, not only from 0..i.
  for (int i = kHashTableSize - 1; i >= 0; --i) {
    int j = drawRandom() % kHashTableSize;
    int16_t t = table[i];
    table[i] = table[j];
    table[j] = t;
  }
  return table;
}

// CRC of the little-endian image of the three doubles (v, v, v).
uint16_t crcOfTriple(double v) {
  uint64_t bits = std::bit_cast<uint64_t>(v);
  unsigned c = 0;
  for (int copy = 0; copy < 3; ++copy)
    for (int byte = 0; byte < 8; ++byte)
      c = kCrc16Table[(c ^ (bits >> (8 * byte))) & 0xFF] ^ (c >> 8);
  return static_cast<uint16_t>(c);
}

double *buildRTable() {
  auto *table = static_cast<double *>(QX_ALLOC_PTR_CLEAR(kRTableSize * sizeof(double)));
  if (!table) {
    dprintf("Cannot allocate memory for RTable\n");
    return nullptr;
  }
  for (int i = 0; i < kRTableSize; ++i) table[i] = crcOfTriple(i * 0.12345) * kCrcScale - 1.0;
  return table;
}

void seedWaves() {
  dprintf("Seeding wave tables...\n");
  for (int k = 0; k < kWaveCount; ++k) {
    Point3 v = vectorNoise(k, 0.0, 0.0);
    double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Without a hash table or RTable the vector is zero; keep the centre zero
    // rather than dividing by a zero length.
    gNoiseTables.WaveCenters[k] =
        length > 0.0 ? Point3{v.x / length, v.y / length, v.z / length} : Point3{0.0, 0.0, 0.0};
    int32_t r = drawRandom() & 0x7FFF;
    gNoiseTables.WaveFrequencies[k] = r * kFrequencyScale + 0.01;
  }
}

} // namespace

int16_t initNoiseTables() {
  gNoiseTables.HashTable = buildHashTable();
  widenHashTable(gNoiseTables.HashTable);
  gNoiseTables.RTable = buildRTable();
  halveRTable(gNoiseTables.RTable);
  auto *sine = static_cast<double *>(QX_ALLOC_PTR(kSineTableSize * sizeof(double)));
  gNoiseTables.SineTable = sine;
  if (!sine) {
    dprintf("Cannot allocate memory for sine table\n");
    return 8;
  }
  for (int i = 0; i < kSineTableSize; ++i) sine[i] = std::sin(i * kSineStep);
  seedWaves();
  dprintf("gnRandCount = %d\n", gNoiseTables.gnRandCount);
  return 0;
}

} // namespace qx
