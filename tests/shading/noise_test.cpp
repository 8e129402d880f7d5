/*
 * Checks the tables that QX_InitLibrary builds and the noise, turbulence and wave functions that
 * read them. The first initialisation runs in a global environment, which copies its outcome into
 * gFirst; later tests initialise again and replace the hash table and the wave frequencies, so
 * whatever holds for the first run alone is compared with those copies. Expected noise values come
 * from Reference, a plain second computation over the same live tables. The out-of-memory cases
 * leave tables missing on purpose and initialise again in TearDown, because the remaining tests
 * share the process.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "calling_context.h"
#include "qx32100.h"
#include "shading/noise.h"
#include "shading/random_table.h"
#include "support/diag.h"
#include "support/memory.h"
#include "support/rand.h"

namespace {

using qx::Point3;

// ---- helpers ----------------------------------------------------------------

// Runs QX_InitLibrary with the debugger channel on and answers what it wrote.
std::string initCapturing(int16_t *result) {
  // The whole set of switches is copied, so the restore below also undoes anything the call itself
  // might change in them.
  qx::DiagSwitches saved = qx::diagSwitches();
  qx::diagSwitches().debugger = 1;
  // Capturing has to begin before the library is called and end before the text is used.
  // GoogleTest allows one stderr capture at a time, so calls of this helper cannot be nested.
  testing::internal::CaptureStderr();
  *result = QX_InitLibrary();
  std::string text = testing::internal::GetCapturedStderr();
  qx::diagSwitches() = saved;
  return text;
}

// The debugger channel may write line ends as CR LF; compare by lines.
std::string withoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

// Takes the running hash as h, so several blocks can be chained into one value. Each byte is XORed
// in before the multiplication, which wraps modulo 2^64. It hashes the bytes as they lie in
// memory, so for int16_t and double the result depends on the machine's byte order.
uint64_t fnv1a(uint64_t h, const void *data, size_t size) {
  const auto *bytes = static_cast<const unsigned char *>(data);
  for (size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 0x100000001B3ull;
  return h;
}

// Checksum of every table that start-up builds.
uint64_t tablesChecksum() {
  // Starts from the usual 64-bit FNV offset basis. The order of the five calls is part of the
  // pinned value: swapping two of them changes the checksum although the tables are the same.
  uint64_t h = 0xCBF29CE484222325ull;
  h = fnv1a(h, qx::hashTable(), qx::kHashTableSize * sizeof(int16_t));
  h = fnv1a(h, qx::rTable(), qx::kRTableSize * sizeof(double));
  h = fnv1a(h, qx::sineTable(), qx::kSineTableSize * sizeof(double));
  h = fnv1a(h, qx::waveCenters(), qx::kWaveCount * sizeof(Point3));
  h = fnv1a(h, qx::waveFrequencies(), qx::kWaveCount * sizeof(double));
  return h;
}

// What the first initialisation of the process did, taken before any test.
struct FirstInit {
  int16_t result;
  std::string messages;
  int32_t randCount;
  uint64_t checksum;
  // Stays empty if the initialisation failed, so tests check the size before they index or
  // compare.
  std::vector<int16_t> hash;
  std::vector<double> frequencies;
};
FirstInit gFirst;

// GoogleTest runs SetUp of a global environment ahead of the first test, so the draw count seen
// here belongs to one initialisation alone.
class FirstInitEnvironment : public testing::Environment {
public:
  void SetUp() override {
    gFirst.messages = initCapturing(&gFirst.result);
    gFirst.randCount = qx::randCount();
    // After a failure the sine table may be null, and the checksum would read through it. The
    // copies then stay empty, and the tests that need them fail on their own checks.
    if (gFirst.result != 0) return;
    gFirst.checksum = tablesChecksum();
    gFirst.hash.assign(qx::hashTable(), qx::hashTable() + qx::kHashTableSize);
    gFirst.frequencies.assign(qx::waveFrequencies(), qx::waveFrequencies() + qx::kWaveCount);
  }
};
// The initialiser registers the environment during static initialisation, before main runs the
// tests. GoogleTest takes ownership of the object, so it must not be deleted here.
testing::Environment *const gEnvironment =
    testing::AddGlobalTestEnvironment(new FirstInitEnvironment);

// Comparing bit patterns is stricter than ==: 0.0 and -0.0 count as different, and a NaN equals a
// NaN with the same bits.
uint64_t bits(double v) {
  return std::bit_cast<uint64_t>(v);
}

// Points spread over a box, the same on every run.
std::vector<Point3> samplePoints(int n, double lo, double hi, uint64_t seed) {
  std::mt19937_64 gen(seed);
  // Keeps the top 53 bits of the draw and scales them by 2^-53, which is exact and gives a value
  // from 0 up to but not including 1. The standard fixes the output of mt19937_64 but not that of
  // its distributions, so doing the scaling by hand keeps the points the same with every library.
  auto unit = [&] { return static_cast<double>(gen() >> 11) * 0x1p-53; };
  std::vector<Point3> points(n);
  for (Point3 &p : points)
    p = {lo + (hi - lo) * unit(), lo + (hi - lo) * unit(), lo + (hi - lo) * unit()};
  return points;
}

// The lattice noise written out corner by corner, each corner hashed in full.
struct Reference {
  // Half the first entry is the corner's value and the next three are its gradient, multiplied by
  // the offset from the corner to the point.
  static double corner(const double *r, double dx, double dy, double dz) {
    return 0.5 * r[0] + dx * r[1] + dy * r[2] + dz * r[3];
  }
  // Calls f for the eight corners of the cell around the point, with the corner's table entries,
  // the offset from it and its weight. The masked hash is at most 255 and vectorNoise reads up to
  // r[11], so RTable has to reach at least entry 266.
  template <typename F> static void eachCorner(double x, double y, double z, F f) {
    double X = x + 10000, Y = y + 10000, Z = z + 10000;
    // The cast cuts toward zero, so this form suits only shifted coordinates that fit in 32 bits.
    // Tests with larger or non-finite values compare without Reference.
    int32_t ix = static_cast<int32_t>(X), iy = static_cast<int32_t>(Y),
            iz = static_cast<int32_t>(Z);
    double fx = X - ix, fy = Y - iy, fz = Z - iz;
    // The weight 3f^2 - 2f^3 runs from 0 to 1 with zero slope at both ends. For fx = 0.25, sx =
    // 0.0625 * 2.5 = 0.15625 and tx = 0.84375. Since each s and t pair adds up to 1, so do the
    // eight corner weights, up to rounding.
    double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy), sz = fz * fz * (3 - 2 * fz);
    double tx = 1 - sx, ty = 1 - sy, tz = 1 - sz;
    for (int cx = 0; cx < 2; ++cx)
      for (int cy = 0; cy < 2; ++cy)
        for (int cz = 0; cz < 2; ++cz) {
          int h = qx::latticeHash(ix + cx, iy + cy, iz + cz) & 255;
          double w = (cx ? sx : tx) * (cy ? sy : ty) * (cz ? sz : tz);
          f(qx::rTable() + h, X - (ix + cx), Y - (iy + cy), Z - (iz + cz), w);
        }
  }
  static double noise(double x, double y, double z) {
    double sum = 0;
    eachCorner(x, y, z, [&](const double *r, double dx, double dy, double dz, double w) {
      sum += w * corner(r, dx, dy, dz);
    });
    // The sum is centred on zero; the shift by 0.5 and the clamp bring it into 0..1.
    double v = sum + 0.5;
    return v < 0 ? 0 : (v > 1 ? 1 : v);
  }
  // Reads three neighbouring groups of four entries, one for each component. There is no shift or
  // clamp, so components may be negative.
  static Point3 vectorNoise(double x, double y, double z) {
    Point3 sum{0, 0, 0};
    eachCorner(x, y, z, [&](const double *r, double dx, double dy, double dz, double w) {
      sum.x += w * corner(r, dx, dy, dz);
      sum.y += w * corner(r + 4, dx, dy, dz);
      sum.z += w * corner(r + 8, dx, dy, dz);
    });
    return sum;
  }
  static double turbulence(double x, double y, double z) {
    double sum = 0, s = 1;
    // Runs five octaves, with s = 1, 0.5, 0.25, 0.125 and 0.0625; the next, 0.03125, is below 0.06
    // and ends the loop. The weights add up to 1.9375, which is the upper bound, as each noise
    // value is at most 1.
    do {
      sum += s * noise(x / s, y / s, z / s);
      s = s / 2;
    } while (s > 0.06);
    return sum;
  }
  // Uses the same five octaves as turbulence, but sums signed vectors, so octaves can cancel each
  // other.
  static Point3 vectorTurbulence(double x, double y, double z) {
    Point3 sum{0, 0, 0};
    double s = 1;
    do {
      Point3 v = vectorNoise(x / s, y / s, z / s);
      sum.x += s * v.x;
      sum.y += s * v.y;
      sum.z += s * v.z;
      s = s / 2;
    } while (s > 0.06);
    return sum;
  }
};

// ---- start-up ---------------------------------------------------------------

TEST(NoiseInit, FirstInitialisationTakes4106DrawsAndSaysSo) {
  EXPECT_EQ(gFirst.result, 0);
  // 4096 draws shuffle the hash table and ten more set the wave frequencies. The failure cases
  // below see the two parts separately.
  EXPECT_EQ(gFirst.randCount, 4106);
  EXPECT_EQ(withoutCarriageReturns(gFirst.messages),
            "Seeding noise() space...\nSeeding wave tables...\ngnRandCount = 4106\n");
}

// Pins every table start-up builds; the value changes only if the noise
// space itself changes.
TEST(NoiseInit, TablesOfTheFirstInitialisationArePinned) {
  // After a failed initialisation the checksum was not computed, so comparing it would tell
  // nothing.
  ASSERT_EQ(gFirst.result, 0);
  EXPECT_EQ(gFirst.checksum, 0x78905d960cefd1e4ull);
}

// There are as many entries as possible values, so finding each value exactly once proves the
// permutation. The range check has to stop the test before seen is indexed with a bad value.
TEST(NoiseInit, HashTableIsAPermutation) {
  ASSERT_NE(qx::hashTable(), nullptr);
  std::vector<int> seen(qx::kHashTableSize, 0);
  for (int i = 0; i < qx::kHashTableSize; ++i) {
    int16_t v = qx::hashTable()[i];
    ASSERT_TRUE(v >= 0 && v < qx::kHashTableSize) << "entry " << i << " = " << v;
    ++seen[v];
  }
  for (int v = 0; v < qx::kHashTableSize; ++v) ASSERT_EQ(seen[v], 1) << "value " << v;
}

// The first permutation: swaps from 4095 down to 0, partners from the first
// 4096 draws.
TEST(NoiseInit, FirstPermutationSwapsWithPartnersFromTheWholeTable) {
  ASSERT_EQ(gFirst.hash.size(), size_t(qx::kHashTableSize));
  std::vector<int16_t> expected(qx::kHashTableSize);
  for (int i = 0; i < qx::kHashTableSize; ++i) expected[i] = static_cast<int16_t>(i);
  // One draw goes to each entry, entry 0 included, and the partner may lie above i, so an entry
  // can move more than once. The first draw is 0, so 4095 swaps with 0; the second is 21468, and
  // 21468 % 4096 = 988, so 4094 swaps with 988.
  for (int i = qx::kHashTableSize - 1, draw = 0; i >= 0; --i, ++draw)
    std::swap(expected[i], expected[qx::RandomTable[draw] % qx::kHashTableSize]);
  EXPECT_EQ(gFirst.hash, expected);
}

TEST(NoiseInit, RTableComesFromTheCrcOfTheScaledIndex) {
  const double *r = qx::rTable();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r[0], -1.0);
  const double expected[8] = {-1.0,     -0.208423, -0.33254,  0.859373,
                              0.542229, 0.153857,  -0.766476, 0.049638};
  // The expected values are written to six decimals, hence the tolerance; entry 0 is exactly -1
  // and is compared exactly above.
  for (int i = 1; i < 8; ++i) EXPECT_NEAR(r[i], expected[i], 1e-6) << "entry " << i;
  for (int i = 0; i < qx::kRTableSize; ++i) {
    EXPECT_GE(r[i], -1.0);
    EXPECT_LE(r[i], 1.0);
  }
}

// The centres are compared with vectorNoise on the live tables, since an initialisation renews
// both together. The frequencies come from the copy in gFirst, because a later initialisation
// draws from further on.
TEST(NoiseInit, WaveSourcesComeFromVectorNoiseAndTheLastDraws) {
  ASSERT_EQ(gFirst.frequencies.size(), size_t(qx::kWaveCount));
  for (int k = 0; k < qx::kWaveCount; ++k) {
    SCOPED_TRACE(k);
    Point3 v = qx::vectorNoise(k, 0, 0);
    double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    Point3 c = qx::waveCenters()[k];
    EXPECT_EQ(c.x, v.x / length);
    EXPECT_EQ(c.y, v.y / length);
    EXPECT_EQ(c.z, v.z / length);
    double f = gFirst.frequencies[k];
    // The factor is about 1/32767, so draws of 0..32767 map to 0.01..1.01. For k = 4, entry 4100
    // holds 32701, which gives about 1.008.
    EXPECT_EQ(f, qx::RandomTable[4096 + k] * 3.0518509447574615e-05 + 0.01);
    EXPECT_GE(f, 0.01);
    EXPECT_LE(f, 1.01);
  }
}

// Seeding with 77 first rules out a pass by a generator that already stood at seed zero.
// Afterwards the thread's generator must answer the first two numbers of the seed-zero sequence,
// so the draws for the tables must not have advanced it.
TEST(NoiseInit, SeedsTheGeneratorWithZero) {
  qx::srand(qxtest::threadRandom(), 77);
  int16_t result = QX_InitLibrary();
  ASSERT_EQ(result, 0);
  EXPECT_EQ(qx::rand(qxtest::threadRandom()), 0);
  EXPECT_EQ(qx::rand(qxtest::threadRandom()), 21468);
}

TEST(NoiseInit, SecondInitialisationContinuesTheDraws) {
  // Keeps both the address and a copy of the contents: the copy shows that the new table differs,
  // the address that the old block is still readable and unchanged.
  const int16_t *oldHash = qx::hashTable();
  std::vector<int16_t> oldCopy(oldHash, oldHash + qx::kHashTableSize);
  std::vector<double> oldFrequencies(qx::waveFrequencies(), qx::waveFrequencies() + qx::kWaveCount);
  int32_t before = qx::randCount();
  int16_t result = 0;
  std::string messages = withoutCarriageReturns(initCapturing(&result));
  ASSERT_EQ(result, 0);
  EXPECT_EQ(qx::randCount(), before + 4106);
  EXPECT_EQ(messages, "Seeding noise() space...\nSeeding wave tables...\ngnRandCount = " +
                          std::to_string(before + 4106) + "\n");
  ASSERT_NE(qx::hashTable(), oldHash);
  EXPECT_NE(std::vector<int16_t>(qx::hashTable(), qx::hashTable() + qx::kHashTableSize), oldCopy);
  EXPECT_NE(std::vector<double>(qx::waveFrequencies(), qx::waveFrequencies() + qx::kWaveCount),
            oldFrequencies);
  // The old table is not released.
  EXPECT_TRUE(std::equal(oldCopy.begin(), oldCopy.end(), oldHash));
}

// An unchanged address alone would not show that the contents survived, so a noise value is
// compared as well.
TEST(NoiseInit, FiniLeavesTheTablesInPlace) {
  const int16_t *hash = qx::hashTable();
  double before = qx::noise(0.3, 0.6, 0.9);
  QX_FiniLibrary();
  EXPECT_EQ(qx::hashTable(), hash);
  EXPECT_EQ(qx::noise(0.3, 0.6, 0.9), before);
}

// ---- start-up when memory runs out ------------------------------------------

// Each case breaks the tables; a fresh initialisation afterwards mends them
// for the tests that follow in the same process.
class NoiseInitOutOfMemory : public testing::Test {
protected:
  // Room in the pool for all three tables, so that the requests counted below
  // are the tables' own and none is the pool asking for a chunk.
  void SetUp() override { qx::FreePtr(QX_ALLOC_PTR(64 * 1024)); }
  // The injected failure is switched off first, or it could strike the very initialisation that is
  // to rebuild the tables.
  void TearDown() override {
    qx::memFailAfter(0);
    ASSERT_EQ(QX_InitLibrary(), 0);
  }
};

// The hash table is shuffled before the sine table is requested, so 4096 draws are spent and the
// ten for the waves are not. The frequencies must keep their earlier values, and sineWave has to
// answer 0 without a table.
TEST_F(NoiseInitOutOfMemory, NoSineTableAnswers8AndSeedsNoWaves) {
  std::vector<double> frequencies(qx::waveFrequencies(), qx::waveFrequencies() + qx::kWaveCount);
  int32_t before = qx::randCount();
  // Only the request with this number fails. In the RTable case below, where the number is 2, the
  // sine table requested afterwards still gets its memory.
  qx::memFailAfter(3); // hash table, RTable, sine table
  int16_t result = 0;
  std::string messages = withoutCarriageReturns(initCapturing(&result));
  EXPECT_EQ(result, 8);
  EXPECT_EQ(messages, "Seeding noise() space...\nCannot allocate memory for sine table\n");
  EXPECT_EQ(qx::randCount(), before + 4096);
  EXPECT_EQ(qx::sineTable(), nullptr);
  EXPECT_EQ(qx::sineWave(0.25), 0.0);
  EXPECT_EQ(std::vector<double>(qx::waveFrequencies(), qx::waveFrequencies() + qx::kWaveCount),
            frequencies);
  EXPECT_NE(qx::hashTable(), nullptr);
}

// Without a hash table there is no shuffle, so only the ten wave draws are counted. This failure
// is reported through the message alone; the result stays 0, unlike the 8 for a missing sine
// table.
TEST_F(NoiseInitOutOfMemory, NoHashTableStillSucceedsAndNoiseIsFlat) {
  int32_t before = qx::randCount();
  qx::memFailAfter(1);
  int16_t result = -1;
  std::string messages = withoutCarriageReturns(initCapturing(&result));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(messages, "Cannot allocate memory for hash table\nSeeding wave tables...\n"
                      "gnRandCount = " +
                          std::to_string(before + 10) + "\n");
  EXPECT_EQ(qx::hashTable(), nullptr);
  EXPECT_EQ(qx::randCount(), before + 10);
  EXPECT_EQ(qx::latticeHash(1, 2, 3), 0);
  // With no corners to add, the sum is 0 and the shift makes it 0.5. Turbulence is then 0.5 *
  // 1.9375 = 0.96875, and the vector forms, which have no shift, give 0.
  EXPECT_EQ(qx::noise(0.3, 0.6, 0.9), 0.5);
  EXPECT_EQ(qx::turbulence(0.3, 0.6, 0.9), 0.96875);
  Point3 v = qx::vectorTurbulence(0.3, 0.6, 0.9);
  EXPECT_EQ(v.x, 0.0);
  EXPECT_EQ(v.y, 0.0);
  EXPECT_EQ(v.z, 0.0);
  for (int k = 0; k < qx::kWaveCount; ++k) { // zero, not the quotient 0/0
    EXPECT_EQ(qx::waveCenters()[k].x, 0.0);
    EXPECT_EQ(qx::waveCenters()[k].z, 0.0);
  }
}

// The request for RTable fails after the hash table has been shuffled, so the full 4106 draws are
// taken. The wave centres are then built from zero vectors, and the check for a finite value shows
// that they were not divided by a zero length.
TEST_F(NoiseInitOutOfMemory, NoRTableStillSucceedsAndNoiseIsFlat) {
  int32_t before = qx::randCount();
  qx::memFailAfter(2);
  int16_t result = -1;
  std::string messages = withoutCarriageReturns(initCapturing(&result));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(messages, "Seeding noise() space...\nCannot allocate memory for RTable\n"
                      "Seeding wave tables...\ngnRandCount = " +
                          std::to_string(before + 4106) + "\n");
  EXPECT_EQ(qx::rTable(), nullptr);
  EXPECT_EQ(qx::noise(0.3, 0.6, 0.9), 0.5);
  Point3 v = qx::vectorNoise(0.3, 0.6, 0.9);
  EXPECT_EQ(v.y, 0.0);
  EXPECT_TRUE(std::isfinite(qx::waveCenters()[3].x));
}

// ---- the lattice ------------------------------------------------------------

TEST(LatticeHash, UsesTheLow12BitsOfEachCoordinate) {
  const int16_t *h = qx::hashTable();
  ASSERT_NE(h, nullptr);
  struct Case {
    int32_t ix, iy, iz;
  } cases[] = {{0, 0, 0},
               {5, 17, 4095},
               {-1, -4096, 8191},
               {4096 * 7 + 3, -9, 123456789},
               {INT32_MIN, INT32_MAX, -4097}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.ix << "," << c.iy << "," << c.iz);
    // Each lookup gives 0..4095, and XOR with another 12-bit number stays in that range, so the
    // next index is valid. Masking a negative coordinate wraps it: -1 becomes 4095 and -4096
    // becomes 0.
    int32_t expected = h[h[h[c.ix & 4095] ^ (c.iy & 4095)] ^ (c.iz & 4095)];
    EXPECT_EQ(qx::latticeHash(c.ix, c.iy, c.iz), expected);
    // Moving a coordinate by 4096 keeps its low 12 bits, so the hash must not change. The step for
    // x goes up for negative values and down for the others, which keeps INT32_MIN from
    // overflowing; z moves only when it is positive.
    EXPECT_EQ(qx::latticeHash(c.ix + 4096 * (c.ix < 0 ? 1 : -1), c.iy, c.iz - 4096 * (c.iz > 0)),
              expected);
  }
}

// ---- noise ------------------------------------------------------------------

TEST(Noise, AtLatticePointsOnlyTheCornerItselfCounts) {
  // With whole coordinates the fractions are 0, so the cell's first corner has weight 1 and offset
  // 0 and the other seven have weight 0. The points at -10003 and -20000 cover shifted coordinates
  // below zero.
  const double points[][3] = {{0, 0, 0},      {1, 2, 3},      {-7, 12, -40},
                              {-10003, 0, 1}, {-20000, 5, 5}, {123, -456, 789}};
  for (const auto &p : points) {
    SCOPED_TRACE(testing::Message() << p[0] << "," << p[1] << "," << p[2]);
    int32_t ix = static_cast<int32_t>(p[0] + 10000), iy = static_cast<int32_t>(p[1] + 10000),
            iz = static_cast<int32_t>(p[2] + 10000);
    const double *r = qx::rTable() + (qx::latticeHash(ix, iy, iz) & 255);
    double expected = std::clamp(0.5 + 0.5 * r[0], 0.0, 1.0);
    EXPECT_EQ(qx::noise(p[0], p[1], p[2]), expected);
    Point3 v = qx::vectorNoise(p[0], p[1], p[2]);
    EXPECT_EQ(v.x, 0.5 * r[0]);
    EXPECT_EQ(v.y, 0.5 * r[4]);
    EXPECT_EQ(v.z, 0.5 * r[8]);
  }
}

// These are the points that the wave centres are built from, with a few on either side.
TEST(Noise, VectorNoiseOnTheXAxisIsHalfTheCornersTriple) {
  for (int k = -3; k < 12; ++k) {
    SCOPED_TRACE(k);
    const double *r = qx::rTable() + (qx::latticeHash(10000 + k, 10000, 10000) & 255);
    Point3 v = qx::vectorNoise(k, 0, 0);
    EXPECT_EQ(v.x, 0.5 * r[0]);
    EXPECT_EQ(v.y, 0.5 * r[4]);
    EXPECT_EQ(v.z, 0.5 * r[8]);
  }
}

// The shared partial hashes and the per-axis offsets give bit for bit what
// the corner-by-corner form gives.
TEST(Noise, MatchesTheCornerByCornerFormBitForBit) {
  std::vector<Point3> points = samplePoints(20000, -60.0, 60.0, 1);
  for (const Point3 &p : samplePoints(2000, -1e6, 1e6, 2)) points.push_back(p);
  // Around -10000 the shifted coordinate changes sign, and with it the direction in which the cast
  // cuts.
  for (const Point3 &p : samplePoints(2000, -10010.0, -9990.0, 3)) points.push_back(p);
  for (const Point3 &p : points) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y << "," << p.z);
    ASSERT_EQ(bits(qx::noise(p.x, p.y, p.z)), bits(Reference::noise(p.x, p.y, p.z)));
    Point3 v = qx::vectorNoise(p.x, p.y, p.z), e = Reference::vectorNoise(p.x, p.y, p.z);
    ASSERT_EQ(bits(v.x), bits(e.x));
    ASSERT_EQ(bits(v.y), bits(e.y));
    ASSERT_EQ(bits(v.z), bits(e.z));
  }
}

// Multiplying by 2^k instead of dividing by s = 2^-k changes no bit.
TEST(Noise, TurbulenceMatchesTheDividingFormBitForBit) {
  std::vector<Point3> points = samplePoints(4000, -40.0, 40.0, 4);
  for (const Point3 &p : samplePoints(500, -1e5, 1e5, 5)) points.push_back(p);
  // Scaling by up to 16 only enlarges these values, so no bits are lost even here.
  points.push_back({1e-310, -3e-320, 0.0}); // subnormal coordinates
  for (const Point3 &p : points) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y << "," << p.z);
    ASSERT_EQ(bits(qx::turbulence(p.x, p.y, p.z)), bits(Reference::turbulence(p.x, p.y, p.z)));
    Point3 v = qx::vectorTurbulence(p.x, p.y, p.z), e = Reference::vectorTurbulence(p.x, p.y, p.z);
    ASSERT_EQ(bits(v.x), bits(e.x));
    ASSERT_EQ(bits(v.y), bits(e.y));
    ASSERT_EQ(bits(v.z), bits(e.z));
  }
}

TEST(Noise, StaysInsideItsRanges) {
  // The starting values lie at or beyond the opposite bounds, so samples have to move them before
  // the checks at the end can pass.
  double lowest = 1, highest = 0, turbLow = 2, turbHigh = 0;
  for (const Point3 &p : samplePoints(100000, -300.0, 300.0, 6)) {
    double n = qx::noise(p.x, p.y, p.z);
    ASSERT_TRUE(n >= 0.0 && n <= 1.0) << n;
    lowest = std::min(lowest, n);
    highest = std::max(highest, n);
    double t = qx::turbulence(p.x, p.y, p.z);
    ASSERT_TRUE(t >= 0.0 && t <= 1.9375) << t;
    turbLow = std::min(turbLow, t);
    turbHigh = std::max(turbHigh, t);
    Point3 v = qx::vectorNoise(p.x, p.y, p.z);
    // A corner gives at most 0.5 + 1 + 1 + 1 = 3.5, as table entries and offsets lie within -1..1,
    // and the weighted mean of eight corners cannot exceed that.
    ASSERT_LE(std::fabs(v.x), 3.5);
    ASSERT_LE(std::fabs(v.y), 3.5);
    ASSERT_LE(std::fabs(v.z), 3.5);
  }
  // Noise that is all but constant would pass the bounds too.
  EXPECT_LT(lowest, 0.1);
  EXPECT_GT(highest, 0.9);
  EXPECT_LT(turbLow, 0.6);
  EXPECT_GT(turbHigh, 1.3);
}

// Below -10000 the shifted coordinate is negative; its integer part is taken
// toward zero, so the fraction is negative too.
TEST(Noise, BelowMinus10000TheFractionIsNegative) {
  const double x = -10000.25; // X = -0.25: ix = 0, fx = -0.25
  // Here sx = 0.0625 * 3.5 = 0.21875 and tx = 0.78125. With y and z at 0 only the two corners
  // along x count, and the second lies at offset fx - 1 = -1.25.
  double fx = -0.25, sx = fx * fx * (3 - 2 * fx), tx = 1 - sx;
  const double *r0 = qx::rTable() + (qx::latticeHash(0, 10000, 10000) & 255);
  const double *r1 = qx::rTable() + (qx::latticeHash(1, 10000, 10000) & 255);
  double expected = tx * (0.5 * r0[0] + fx * r0[1]) + sx * (0.5 * r1[0] + (fx - 1) * r1[1]);
  EXPECT_NEAR(qx::noise(x, 0, 0), std::clamp(expected + 0.5, 0.0, 1.0), 1e-15);
  EXPECT_NEAR(qx::vectorNoise(x, 0, 0).y,
              tx * (0.5 * r0[4] + fx * r0[5]) + sx * (0.5 * r1[4] + (fx - 1) * r1[5]), 1e-15);
}

// Coordinates past the 32-bit range keep the low 12 bits of their integer
// part; coordinates that are not finite still give a defined result.
TEST(Noise, ExtremeCoordinatesGiveDefinedResults) {
  const double big = 0x1p32 + 3 - 10000; // shifted: 2^32 + 3, low bits 3
  // Both arguments shift to a number whose low 12 bits are 3 and whose fraction is 0, so they must
  // read the same corner.
  EXPECT_EQ(qx::noise(big, 0, 0), qx::noise(3 - 10000, 0, 0));
  EXPECT_EQ(qx::noise(0, -0x1p40 - 10000, 1), qx::noise(0, -10000, 1));
  // The set includes values next to the 32-bit limits: 2147483647.5 passes the upper one once
  // 10000 is added, and -2147493648.5 becomes -2147483648.5, which cuts to exactly INT32_MIN.
  const double odd[] = {1e300,         -1e300,   2147483647.5, -2147483648.0,
                        -2147493648.5, INFINITY, -INFINITY,    NAN};
  for (double v : odd) {
    SCOPED_TRACE(v);
    double n = qx::noise(v, 0.5, v);
    EXPECT_TRUE(n >= 0.0 && n <= 1.0) << n;
    double t = qx::turbulence(0.5, v, 0.25);
    EXPECT_TRUE(t >= 0.0 && t <= 1.9375) << t;
    EXPECT_TRUE(std::isfinite(qx::vectorNoise(v, v, v).x));
    EXPECT_TRUE(std::isfinite(qx::vectorTurbulence(v, 1.5, v).z));
  }
}

// ---- waves ------------------------------------------------------------------

TEST(Waves, SineWaveReadsTheTableWithoutInterpolating) {
  // The table holds one period in 1000 steps, and the index is the fraction of |t| times 1000, cut
  // down: 0.2509 gives 250.9 and so entry 250. A negative t negates the entry. Infinity and NaN
  // have to end at entry 0 rather than outside the table.
  const double *s = qx::sineTable();
  ASSERT_NE(s, nullptr);
  EXPECT_NEAR(s[250], 1.0, 1e-12);
  struct Case {
    double t, expected;
  } cases[] = {
      {0.0, s[0]},      {0.25, s[250]},   {-0.25, -s[250]}, {1.9999, s[999]},
      {0.2509, s[250]}, {3.5, s[500]},    {-1.0, -s[0]},    {-0.9999, -s[999]},
      {1e20, s[0]},     {INFINITY, s[0]}, {NAN, -s[0]},
  };
  for (const Case &c : cases) EXPECT_EQ(qx::sineWave(c.t), c.expected) << "t = " << c.t;
  // The comparison is exact, so the table's step must match this rounded decimal and not a more
  // precise 2*pi/1000.
  EXPECT_EQ(s[1], std::sin(0.00628318530718));
}

// The wave rises as 2f up to f = 0.5 and falls as 2(1 - f) after it, with f the fraction of |t|:
// -2.75 gives f = 0.75 and 0.5. The inputs are exact in binary, so plain equality is enough.
TEST(Waves, TriangleWaveIsZeroAtIntegersAndOneAtHalves) {
  struct Case {
    double t, expected;
  } cases[] = {
      {0.0, 0.0},  {0.5, 1.0},  {0.25, 0.5},  {0.75, 0.5},  {3.0, 0.0},
      {-1.0, 0.0}, {-0.5, 1.0}, {-0.25, 0.5}, {-2.75, 0.5}, {7.125, 0.25},
  };
  for (const Case &c : cases) EXPECT_EQ(qx::triangleWave(c.t), c.expected) << "t = " << c.t;
}

} // namespace
