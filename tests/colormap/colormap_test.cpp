// Colour-map storage, lookup and the pin operations on the map itself.

#include "colormap/colormap.h"
#include "map_checks.h"
#include "support/memory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace qx {
namespace {

using test::imageOf;
using test::isValidMap;
using test::mapOfSpans;
using test::nearColor;
using test::pinsOf;
using test::PinView;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

constexpr Rgba A{0.2, 0.4, 0.6, 1.0};
constexpr Rgba B{1.0, 0.0, 0.5, 0.5};
constexpr Rgba L{0.1, 0.1, 0.1, 0.9};
constexpr Rgba R{0.9, 0.8, 0.7, 0.6};
// What a lookup answers when no span holds the location. Its alpha is 0 too, so it differs from
// opaque black.
constexpr Rgba Zero{0.0, 0.0, 0.0, 0.0};

// The colour starts at -1 in all components, which no test expects, so a lookup that writes
// nothing shows up as a mismatch.
Rgba colorAt(const ColorMap *map, double t) {
  Rgba c{-1.0, -1.0, -1.0, -1.0};
  colorMapGetColor(map, t, &c);
  return c;
}

// Owns one map and proves at the end that no pointer block was left behind.
class ColorMapTest : public ::testing::Test {
protected:
  // The baseline is taken before the test makes its map, so only blocks made during the test
  // count.
  void SetUp() override { baseline_ = memoryStats().pointerCount; }
  void TearDown() override {
    // Ends any simulated allocation failure that a test left armed when an assertion stopped it
    // early. The map goes before the count is compared; tests that freed it themselves have set
    // map_ to null, which colorMapFree accepts.
    memFailAfter(0);
    colorMapFree(map_);
    EXPECT_EQ(memoryStats().pointerCount, baseline_);
  }
  // Pins 0 and 1 of a new map from A to B, with interior pins inserted.
  void makeMap(std::initializer_list<double> interior) {
    // This overwrites map_, so a test that calls makeMap in a loop must free the map and null the
    // pointer after each round, or the block is lost and TearDown reports it.
    map_ = colorMapNew(A, B);
    ASSERT_NE(map_, nullptr);
    // The address of map_ is passed because an insertion that grows the table replaces the block.
    // The new index is at least 1, since pin 0 stays first.
    for (double x : interior) ASSERT_GE(colorMapInsertPin(&map_, x, L, R), 1) << x;
  }
  ColorMap *map_ = nullptr;
  int32_t baseline_ = 0;
};

// A map of N spans has N + 1 pins, so a single span carries both end pins. The table starts full,
// and the first insertion has to grow it.
TEST_F(ColorMapTest, NewMapIsOneSpanInATableOfOneRecordGrowingByOne) {
  makeMap({});
  EXPECT_EQ(map_->recordSize, sizeof(ColorSpan));
  EXPECT_EQ(map_->capacity, 1u);
  EXPECT_EQ(map_->step, 1u);
  ASSERT_EQ(map_->count, 1u);
  const ColorSpan &s = test::spansOf(map_)[0];
  EXPECT_EQ(s.leftLocation, 0.0);
  EXPECT_EQ(s.rightLocation, 1.0);
  EXPECT_EQ(s.leftColor, A);
  EXPECT_EQ(s.rightColor, B);
}

TEST_F(ColorMapTest, LookupOnANewMapClampsAndInterpolatesAllFourComponents) {
  makeMap({});
  const Rgba mean{0.6, 0.2, 0.55, 0.75};
  // A quarter of the way from A to B: red is 0.2 + 0.25 * 0.8 = 0.4 and alpha is 1.0 - 0.25 * 0.5
  // = 0.875. Green is written with its rounding error.
  const Rgba quarter{0.4, 0.30000000000000004, 0.575, 0.875};
  struct Case {
    double t;
    Rgba expected;
  } cases[] = {{0.0, A},  {1.0, B},   {0.5, mean}, {0.25, quarter}, {-3.0, A}, {7.0, B},
               {kNaN, A}, {-kNaN, A}, {-kInf, A},  {kInf, B},       {-0.0, A}, {1e-300, A}};
  for (const Case &c : cases) {
    // Locations below 0 and NaN of either sign answer the start colour, those above 1 the end
    // colour. The comparison allows a few units in the last place because interpolation rounds.
    Rgba got = colorAt(map_, c.t);
    EXPECT_DOUBLE_EQ(got.r, c.expected.r) << "t " << c.t;
    EXPECT_DOUBLE_EQ(got.g, c.expected.g) << "t " << c.t;
    EXPECT_DOUBLE_EQ(got.b, c.expected.b) << "t " << c.t;
    EXPECT_DOUBLE_EQ(got.a, c.expected.a) << "t " << c.t;
  }
}

TEST_F(ColorMapTest, EnumeratingANewMapGivesStartEndAndThenNoPin) {
  makeMap({});
  std::vector<PinView> pins = pinsOf(map_);
  ASSERT_EQ(pins.size(), 2u);
  EXPECT_EQ(pins[0].kind, kPinStart);
  EXPECT_EQ(pins[0].location, 0.0);
  EXPECT_EQ(pins[0].left, A);
  // An end pin has a colour on one side only, and enumeration reports that colour for both sides.
  EXPECT_EQ(pins[0].right, A);
  EXPECT_EQ(pins[1].kind, kPinEnd);
  EXPECT_EQ(pins[1].location, 1.0);
  EXPECT_EQ(pins[1].left, B);
  EXPECT_EQ(pins[1].right, B);
}

TEST_F(ColorMapTest, EnumerationOfAMissingPinLeavesTheOutputsUntouched) {
  makeMap({0.5});
  // The map has pins 0 to 2, so 3 is the first index past the end; the two extremes catch index
  // arithmetic that would overflow 16 bits.
  for (int16_t k : {int16_t{-1}, int16_t{3}, int16_t{INT16_MAX}, int16_t{INT16_MIN}}) {
    double at = 42.0;
    Rgba l = L, r = R;
    EXPECT_EQ(colorMapEnumPin(map_, k, &at, &l, &r), kPinNone) << k;
    EXPECT_EQ(at, 42.0);
    EXPECT_EQ(l, L);
    EXPECT_EQ(r, R);
  }
}

TEST_F(ColorMapTest, InteriorPinKindComparesAllFourComponentsExactly) {
  makeMap({});
  // Alpha is one representable step above L's, the smallest difference there can be. It must still
  // make a step pin, so the kind cannot rest on a tolerance.
  const Rgba almost{L.r, L.g, L.b, std::nextafter(L.a, 1.0)};
  ASSERT_EQ(colorMapInsertPin(&map_, 0.3, L, L), 1);
  ASSERT_EQ(colorMapInsertPin(&map_, 0.6, L, almost), 2);
  ASSERT_EQ(colorMapInsertPin(&map_, 0.8, L, R), 3);
  std::vector<PinView> pins = pinsOf(map_);
  ASSERT_EQ(pins.size(), 5u);
  EXPECT_EQ(pins[1].kind, kPinSmooth);
  EXPECT_EQ(pins[2].kind, kPinStep);
  EXPECT_EQ(pins[3].kind, kPinStep);
  EXPECT_EQ(pins[3].left, L);
  EXPECT_EQ(pins[3].right, R);
  EXPECT_EQ(pins[3].location, 0.8);
}

TEST_F(ColorMapTest, InsertedPinSplitsTheGradientWithASharpStep) {
  makeMap({});
  EXPECT_EQ(colorMapInsertPin(&map_, 0.5, L, R), 1);
  EXPECT_TRUE(isValidMap(map_));
  EXPECT_TRUE(nearColor(colorAt(map_, 0.5), L)); // an interior pin takes its left colour
  // Just right of the pin the span from R to B applies. At 1e-12 past its start the colour has
  // moved from R by far less than the 1e-9 allowed.
  Rgba above = colorAt(map_, 0.5 + 1e-12);
  EXPECT_NEAR(above.r, R.r, 1e-9);
  EXPECT_NEAR(above.a, R.a, 1e-9);
  EXPECT_EQ(colorAt(map_, 0.0), A);
  EXPECT_EQ(colorAt(map_, 1.0), B);
  std::vector<PinView> pins = pinsOf(map_);
  ASSERT_EQ(pins.size(), 3u);
  EXPECT_EQ(pins[1].kind, kPinStep);
  EXPECT_EQ(pins[1].location, 0.5);
}

TEST_F(ColorMapTest, InsertionAnswersTheNewIndexOrRefusesOutsideTheMap) {
  // On a map with pins at 0, 0.25, 0.5, 1 (N = 3).
  struct Case {
    double location;
    int16_t expected;
  } cases[] = {
      {0.1, 1},   {0.3, 2},  {0.75, 3},     {0.0, 1}, // on pin 0: splits the span to its right
      {0.25, 2},                                      // on interior pin 1: index 2
      {0.5, 3},                                       // on interior pin 2: index 3
      {1.0, 3},                                       // on the end pin: comes before it, index N
      {-0.1, -1}, {1.1, -1}, {-1e-300, -1}, {kNaN, -1}, {kInf, -1}, {-kInf, -1},
  };
  for (const Case &c : cases) {
    makeMap({0.25, 0.5});
    std::vector<unsigned char> before = imageOf(map_);
    EXPECT_EQ(colorMapInsertPin(&map_, c.location, L, R), c.expected) << c.location;
    EXPECT_TRUE(isValidMap(map_)) << c.location;
    if (c.expected < 0) {
      // A refusal must leave the table byte for byte as it was, not just with the same pins.
      EXPECT_EQ(imageOf(map_), before) << c.location;
    } else {
      std::vector<PinView> pins = pinsOf(map_);
      ASSERT_EQ(pins.size(), 5u);
      // The new pin comes after any older pin at the same location, so it is looked up by the
      // answered index and not by its location.
      EXPECT_EQ(pins[c.expected].location, c.location);
      EXPECT_EQ(pins[c.expected].left, L);
      EXPECT_EQ(pins[c.expected].right, R);
    }
    // The next round starts from a new map; the null pointer keeps TearDown from freeing this one
    // twice.
    colorMapFree(map_);
    map_ = nullptr;
  }
}

TEST_F(ColorMapTest, PinAtZeroMakesAZeroWidthFirstSpanThatAnswersItsLeftColour) {
  makeMap({});
  // The spans are now 0..0 from A to L and 0..1 from R to B. Lookup at 0 takes the first of them,
  // and clamped locations and NaN end there too.
  ASSERT_EQ(colorMapInsertPin(&map_, 0.0, L, R), 1);
  EXPECT_EQ(colorAt(map_, 0.0), A);
  EXPECT_EQ(colorAt(map_, -1.0), A);
  EXPECT_EQ(colorAt(map_, kNaN), A);
  Rgba above = colorAt(map_, 1e-9);
  // At 1e-9 green has fallen from R's 0.8 by only 8e-10, inside the tolerance.
  EXPECT_NEAR(above.g, R.g, 1e-8);
}

TEST_F(ColorMapTest, PinAtOneEndsTheGradientInItsLeftColour) {
  makeMap({});
  // The spans are now 0..1 from A to L and 1..1 from R to B. Lookup takes the first span that
  // holds 1.0, so it answers L, while insertion takes the last one.
  ASSERT_EQ(colorMapInsertPin(&map_, 1.0, L, R), 1);
  EXPECT_TRUE(nearColor(colorAt(map_, 1.0), L));
  std::vector<PinView> pins = pinsOf(map_);
  ASSERT_EQ(pins.size(), 3u);
  EXPECT_EQ(pins[2].kind, kPinEnd);
  // The end pin keeps B even though no lookup reaches that colour any more.
  EXPECT_EQ(pins[2].left, B);
}

TEST_F(ColorMapTest, InsertionIntoAFullTableGrowsItByOneRecord) {
  makeMap({});
  int32_t size = PtrSize(map_);
  ColorMap *before = map_;
  ASSERT_EQ(colorMapInsertPin(&map_, 0.5, L, R), 1);
  // Growth gives the map a new block, so pointers to the old map or its spans must not be used
  // after an insertion.
  EXPECT_NE(map_, before);
  EXPECT_EQ(map_->capacity, 2u);
  EXPECT_GT(PtrSize(map_), size);
}

TEST_F(ColorMapTest, InsertionThatCannotGrowTheTableLeavesTheMapAsItWas) {
  makeMap({0.5}); // capacity 2, full
  ColorMap *before = map_;
  std::vector<unsigned char> image = imageOf(map_);
  int32_t count = memoryStats().pointerCount;
  // Makes the next block allocation fail. The table is full, so the insertion has to ask for one.
  memFailAfter(1);
  EXPECT_EQ(colorMapInsertPin(&map_, 0.25, L, R), -1);
  EXPECT_EQ(memFailures(), 1);
  memFailAfter(0);
  EXPECT_EQ(map_, before);
  EXPECT_EQ(imageOf(map_), image);
  // An unchanged count shows that the failed growth neither leaked a block nor freed the map.
  EXPECT_EQ(memoryStats().pointerCount, count);
  EXPECT_EQ(colorMapInsertPin(&map_, 0.25, L, R), 1); // works again afterwards
}

TEST_F(ColorMapTest, DeletionRemovesOnlyInteriorPins) {
  makeMap({0.5});
  std::vector<unsigned char> image = imageOf(map_);
  // With one interior pin the indices are 0 to 2. Both end pins are refused just like indices that
  // name no pin.
  for (int16_t k : {int16_t{0}, int16_t{2}, int16_t{-1}, int16_t{3}, int16_t{INT16_MIN}})
    EXPECT_EQ(colorMapDeletePin(&map_, k), 0) << k;
  EXPECT_EQ(imageOf(map_), image);

  uint32_t capacity = map_->capacity;
  EXPECT_EQ(colorMapDeletePin(&map_, 1), 1);
  EXPECT_TRUE(isValidMap(map_));
  ASSERT_EQ(map_->count, 1u);
  EXPECT_EQ(map_->capacity, capacity); // deleting never shrinks the table
  const ColorSpan &s = test::spansOf(map_)[0];
  // The joined span keeps the left half's start colour and takes the right half's end colour, so
  // both colours of the deleted pin are gone.
  EXPECT_EQ(s.leftColor, A);
  EXPECT_EQ(s.rightColor, B);
  EXPECT_EQ(s.rightLocation, 1.0);
}

TEST_F(ColorMapTest, DeletionJoinsTheNeighboursOfTheDeletedPin) {
  makeMap({0.25, 0.5, 0.75});
  // Pins 1 and 3 get one colour on both sides, so after the deletion the gradient between them
  // runs exactly from A to B.
  ASSERT_EQ(colorMapModifyPin(&map_, 1, nullptr, &A, &A), 1);
  ASSERT_EQ(colorMapModifyPin(&map_, 3, nullptr, &B, &B), 3);
  EXPECT_EQ(colorMapDeletePin(&map_, 2), 1);
  // Pin 1 (A) now runs straight to pin 2 at 0.75 (B).
  std::vector<PinView> pins = pinsOf(map_);
  ASSERT_EQ(pins.size(), 4u);
  EXPECT_EQ(pins[2].location, 0.75);
  // 0.5 is halfway between 0.25 and 0.75, so each component is the mean of A and B: red is 0.6 and
  // alpha 0.75.
  Rgba mid = colorAt(map_, 0.5);
  EXPECT_DOUBLE_EQ(mid.r, 0.5 * (A.r + B.r));
  EXPECT_DOUBLE_EQ(mid.a, 0.5 * (A.a + B.a));
}

TEST_F(ColorMapTest, ModifyingColoursRespectsWhichSidesAPinHas) {
  // On pins 0 (A), 1 at 0.5 (left A, right B) and 2 (B).
  struct Case {
    const char *what;
    int16_t pin;
    bool left, right;
    bool unchanged;
    Rgba pinLeft, pinRight; // the pin's colours afterwards
  } cases[] = {
      {"pin 0, left only", 0, true, false, true, A, A},
      {"pin 0, right", 0, false, true, false, R, R},
      {"pin 0, both", 0, true, true, false, R, R},
      {"pin N, right only", 2, false, true, true, B, B},
      {"pin N, left", 2, true, false, false, L, L},
      {"interior, left", 1, true, false, false, L, B},
      {"interior, right", 1, false, true, false, A, R},
      {"interior, both", 1, true, true, false, L, R},
      {"interior, neither", 1, false, false, true, A, B},
  };
  for (const Case &c : cases) {
    makeMap({});
    ASSERT_EQ(colorMapInsertPin(&map_, 0.5, A, B), 1);
    std::vector<unsigned char> image = imageOf(map_);
    EXPECT_EQ(
        colorMapModifyPin(&map_, c.pin, nullptr, c.left ? &L : nullptr, c.right ? &R : nullptr),
        c.pin)
        << c.what;
    if (c.unchanged) {
      EXPECT_EQ(imageOf(map_), image) << c.what;
    }
    std::vector<PinView> pins = pinsOf(map_);
    ASSERT_EQ(pins.size(), 3u) << c.what;
    EXPECT_EQ(pins[c.pin].left, c.pinLeft) << c.what;
    EXPECT_EQ(pins[c.pin].right, c.pinRight) << c.what;
    if (c.pin == 0) {
      // The ends are checked by lookup as well, so the colour must have reached the span and not
      // just the enumeration.
      EXPECT_TRUE(nearColor(colorAt(map_, 0.0), c.pinRight)) << c.what;
    }
    if (c.pin == 2) {
      EXPECT_TRUE(nearColor(colorAt(map_, 1.0), c.pinLeft)) << c.what;
    }
    colorMapFree(map_);
    map_ = nullptr;
  }
}

TEST_F(ColorMapTest, ModifyingAMissingPinAnswersItsIndexAndChangesNothing) {
  makeMap({0.5});
  std::vector<unsigned char> image = imageOf(map_);
  const double to = 0.25;
  // The given index comes back even if no such pin exists, so the answer alone does not tell a
  // caller that something was modified.
  for (int16_t k : {int16_t{-1}, int16_t{3}, int16_t{INT16_MIN}, int16_t{INT16_MAX}})
    EXPECT_EQ(colorMapModifyPin(&map_, k, &to, &L, &R), k);
  EXPECT_EQ(imageOf(map_), image);
}

TEST_F(ColorMapTest, EndPinsNeverMove) {
  makeMap({0.5});
  const double to = 0.25;
  // A location given for an end pin is ignored without an error: the answer is the pin's index,
  // not -1.
  EXPECT_EQ(colorMapModifyPin(&map_, 0, &to, nullptr, nullptr), 0);
  EXPECT_EQ(colorMapModifyPin(&map_, 2, &to, nullptr, nullptr), 2);
  std::vector<PinView> pins = pinsOf(map_);
  EXPECT_EQ(pins[0].location, 0.0);
  EXPECT_EQ(pins[1].location, 0.5);
  EXPECT_EQ(pins[2].location, 1.0);
}

TEST_F(ColorMapTest, MovingAPinPastItsRightNeighbourSwapsTheirIndices) {
  makeMap({});
  const Rgba L2{0.3, 0.3, 0.3, 0.3}, R2{0.7, 0.7, 0.7, 0.7};
  ASSERT_EQ(colorMapInsertPin(&map_, 0.25, L, R), 1);
  ASSERT_EQ(colorMapInsertPin(&map_, 0.5, L2, R2), 2);
  const double to = 0.75;
  // The new index is found with the moved pin taken out. Among the pins left at 0, 0.5 and 1,
  // location 0.75 falls in span 1, which gives index 2.
  EXPECT_EQ(colorMapModifyPin(&map_, 1, &to, nullptr, nullptr), 2);
  EXPECT_TRUE(isValidMap(map_));
  std::vector<PinView> pins = pinsOf(map_);
  ASSERT_EQ(pins.size(), 4u);
  EXPECT_EQ(pins[1].location, 0.5); // the neighbour moved down by one
  EXPECT_EQ(pins[1].left, L2);
  EXPECT_EQ(pins[1].right, R2);
  EXPECT_EQ(pins[2].location, 0.75); // the moved pin kept its colours
  EXPECT_EQ(pins[2].left, L);
  EXPECT_EQ(pins[2].right, R);
}

TEST_F(ColorMapTest, MovingAPinLeftOfItsNeighbourAndOntoEndLocations) {
  struct Case {
    double to;
    int16_t expected;
  } cases[] = {{0.1, 1}, {0.5, 2}, {0.25, 2}, {0.0, 1}, {1.0, 2}, {0.75, 2}};
  for (const Case &c : cases) {
    makeMap({0.25, 0.5}); // pin 2 at 0.5 moves
    EXPECT_EQ(colorMapModifyPin(&map_, 2, &c.to, nullptr, nullptr), c.expected) << c.to;
    EXPECT_TRUE(isValidMap(map_)) << c.to;
    std::vector<PinView> pins = pinsOf(map_);
    ASSERT_EQ(pins.size(), 4u) << c.to;
    EXPECT_EQ(pins[c.expected].location, c.to);
    colorMapFree(map_);
    map_ = nullptr;
  }
}

TEST_F(ColorMapTest, MoveTakesNewColoursForTheSidesGivenAndKeepsTheOthers) {
  makeMap({0.5});
  const double to = 0.2;
  // The null right colour must keep R although the pin moves at the same time.
  EXPECT_EQ(colorMapModifyPin(&map_, 1, &to, &A, nullptr), 1);
  std::vector<PinView> pins = pinsOf(map_);
  EXPECT_EQ(pins[1].location, 0.2);
  EXPECT_EQ(pins[1].left, A);
  EXPECT_EQ(pins[1].right, R);
}

TEST_F(ColorMapTest, MoveOutsideTheMapRefusesButKeepsTheNewColours) {
  for (double to : {-0.5, 1.5, kNaN, -kInf, kInf}) {
    makeMap({0.5});
    // Colours are applied before the location is judged, so -1 here means only that the pin did
    // not move.
    EXPECT_EQ(colorMapModifyPin(&map_, 1, &to, &A, &B), -1) << to;
    std::vector<PinView> pins = pinsOf(map_);
    ASSERT_EQ(pins.size(), 3u) << to;
    EXPECT_EQ(pins[1].location, 0.5);
    EXPECT_EQ(pins[1].left, A);
    EXPECT_EQ(pins[1].right, B);
    colorMapFree(map_);
    map_ = nullptr;
  }
}

TEST_F(ColorMapTest, MoveNeedsNoMemoryEvenInAFullTable) {
  makeMap({0.25, 0.5});
  ASSERT_EQ(map_->count, map_->capacity);
  // Arms the failure so that any allocation during the move would be refused and counted. The pin
  // leaves its place before it is inserted again, so the full table has a record free for it.
  memFailAfter(1, true);
  const double to = 0.75;
  EXPECT_EQ(colorMapModifyPin(&map_, 1, &to, nullptr, nullptr), 2);
  EXPECT_EQ(memFailures(), 0);
  memFailAfter(0);
  EXPECT_TRUE(isValidMap(map_));
}

TEST_F(ColorMapTest, ClosestPinPrefersTheLowestIndexOnTies) {
  makeMap({0.25, 0.75});
  // 0.5 is equally far from pins 1 and 2, and 0.125 from pins 0 and 1, so the lower index wins.
  // NaN is never nearer than anything, which leaves index 0.
  struct Case {
    double location;
    int16_t expected;
  } cases[] = {{0.5, 1}, {0.125, 0}, {0.6, 2},  {0.9, 3},  {-5.0, 0},
               {5.0, 3}, {kNaN, 0},  {0.25, 1}, {150.0, 0}}; // no pin is nearer than the starting
                                                             // distance 99
  for (const Case &c : cases)
    EXPECT_EQ(colorMapClosestPin(map_, c.location), c.expected) << c.location;
}

TEST_F(ColorMapTest, NullMapHasNoPins) {
  ColorMap *none = nullptr;
  EXPECT_EQ(colorAt(nullptr, 0.5), Zero);
  // Insertion does not create a map where there is none; the pointer is still null at the end.
  EXPECT_EQ(colorMapInsertPin(&none, 0.5, L, R), -1);
  const double to = 0.5;
  // A null map answers -1 for a modification, unlike a map that merely lacks the pin, which
  // answers the index given.
  EXPECT_EQ(colorMapModifyPin(&none, 1, &to, &L, &R), -1);
  EXPECT_EQ(colorMapEnumPin(nullptr, 0, nullptr, nullptr, nullptr), kPinNone);
  EXPECT_EQ(colorMapClosestPin(nullptr, 0.5), 0);
  EXPECT_EQ(colorMapDeletePin(&none, 1), 0);
  EXPECT_EQ(none, nullptr);
  colorMapFree(nullptr);
}

// Maps read from files are stored as read: every operation stays inside the
// spans that are there, whatever their locations say.
TEST_F(ColorMapTest, TableWithoutSpansAnswersEmptyResults) {
  map_ = mapOfSpans({});
  ASSERT_NE(map_, nullptr);
  const double to = 0.5;
  EXPECT_EQ(colorAt(map_, 0.5), Zero);
  EXPECT_EQ(colorMapInsertPin(&map_, 0.5, L, R), -1);
  // A table exists here, so a modification answers the index given, as for any missing pin.
  // Insertion still fails because no span can hold the location.
  EXPECT_EQ(colorMapModifyPin(&map_, 0, &to, &L, &R), 0);
  EXPECT_EQ(colorMapModifyPin(&map_, 1, &to, &L, &R), 1);
  EXPECT_EQ(colorMapEnumPin(map_, 0, nullptr, nullptr, nullptr), kPinNone);
  EXPECT_EQ(colorMapClosestPin(map_, 0.5), 0);
  EXPECT_EQ(colorMapDeletePin(&map_, 0), 0);
  EXPECT_EQ(map_->count, 0u);
}

TEST_F(ColorMapTest, DamagedMapsGiveDefinedColours) {
  // The spans are out of order, overlap nothing and leave gaps. Lookup has to test each span's own
  // limits and must not divide by the width of the first one, which is zero.
  map_ = mapOfSpans({{0.3, 0.3, L, R}, {0.0, 0.2, A, B}, {0.6, 1.0, B, A}});
  ASSERT_NE(map_, nullptr);
  EXPECT_EQ(colorAt(map_, 0.3), L);    // a zero-width span anywhere: its left colour
  EXPECT_EQ(colorAt(map_, 0.4), Zero); // in a gap: no span holds t
  EXPECT_EQ(colorAt(map_, 0.0), A);
  EXPECT_TRUE(nearColor(colorAt(map_, 1.0), A));
  // 0.5 lies between 0.2 and 0.6, so no span can be split there.
  EXPECT_EQ(colorMapInsertPin(&map_, 0.5, L, R), -1);
}

TEST_F(ColorMapTest, MoveIntoAGapOfADamagedMapPutsThePinBack) {
  // Pin 2 is the joint at 0.8 between the last two spans, and nothing covers 0.2 to 0.5.
  map_ = mapOfSpans({{0.0, 0.2, A, L}, {0.5, 0.8, R, B}, {0.8, 1.0, B, A}});
  ASSERT_NE(map_, nullptr);
  std::vector<unsigned char> image = imageOf(map_);
  const double to = 0.3; // inside 0..1, but in the gap once pin 2 is gone
  EXPECT_EQ(colorMapModifyPin(&map_, 2, &to, nullptr, nullptr), -1);
  EXPECT_EQ(imageOf(map_), image);
  // Taking out pin 1 joins the first two spans into 0..0.8, which now covers the gap, so 0.3 is
  // accepted at index 1.
  EXPECT_EQ(colorMapModifyPin(&map_, 1, &to, nullptr, nullptr), 1); // joins the gap first
}

// Random edits checked against a plain list of pins.
TEST_F(ColorMapTest, RandomEditsMatchAListOfPins) {
  struct Pin {
    double location;
    Rgba left, right;
  };
  makeMap({});
  std::vector<Pin> model{{0.0, A, A}, {1.0, B, B}};
  // The fixed seed makes a failing step number reproducible.
  std::mt19937 gen(12345);
  // Reaching past 0 and 1 on both sides makes about one location in six fall outside the map.
  // Colours use the same range, so they must be stored without clamping.
  std::uniform_real_distribution<double> unit(-0.1, 1.1);
  auto colour = [&] { return Rgba{unit(gen), unit(gen), unit(gen), unit(gen)}; };
  auto lastSpanHolding = [&](double x) -> int {
    // Span c lies between pins c and c + 1. Searching from the back settles a location shared by
    // two spans in favour of the later one, as insertion does.
    for (int c = static_cast<int>(model.size()) - 2; c >= 0; --c)
      if (model[c].location <= x && x <= model[c + 1].location) return c;
    return -1;
  };
  auto modelInsert = [&](double x, const Rgba &l, const Rgba &r) -> int {
    int c = lastSpanHolding(x);
    if (c < 0) return -1;
    model.insert(model.begin() + c + 1, Pin{x, l, r});
    return c + 1;
  };
  for (int step = 0; step < 2000; ++step) {
    int n = static_cast<int>(model.size()) - 1;
    int op = static_cast<int>(gen() % 4);
    // Gives indices from -1 to n + 1, so the missing pins next to both ends come up as well as
    // every real one.
    auto k = static_cast<int16_t>(static_cast<int>(gen() % (n + 3)) - 1);
    double x = unit(gen);
    Rgba l = colour(), r = colour();
    if (op == 0 || (op == 1 && n > 40)) {
      // The value -2 marks a step that is skipped because the list already has more than 60 pins;
      // -1 stays the expected answer for a location outside the map.
      int expected = model.size() > 60 ? -2 : modelInsert(x, l, r);
      if (expected == -2) continue;
      ASSERT_EQ(colorMapInsertPin(&map_, x, l, r), expected) << "step " << step;
    } else if (op == 1) {
      int expected = (k > 0 && k < n) ? 1 : 0;
      if (expected) model.erase(model.begin() + k);
      ASSERT_EQ(colorMapDeletePin(&map_, k), expected) << "step " << step;
    } else {
      // Operations 2 and 3 both pass two colours, and only 3 passes a location.
      bool giveLocation = op == 3;
      int expected = k;
      if (k >= 0 && k <= n) {
        if (k >= 1) model[k].left = l;
        if (k < n) model[k].right = r;
        // An end pin has one stored colour, and enumeration reports it twice, so the list mirrors
        // it to match.
        if (k == 0) model[k].left = model[k].right;
        if (k == n) model[k].right = model[k].left;
        if (giveLocation && k > 0 && k < n) {
          if (x < 0.0 || x > 1.0) {
            expected = -1;
          } else {
            // The list repeats the move as removal followed by insertion, so the expected index is
            // counted without the moved pin. The colours set above move with it.
            Pin moved = model[k];
            model.erase(model.begin() + k);
            expected = modelInsert(x, moved.left, moved.right);
          }
        }
      }
      ASSERT_EQ(colorMapModifyPin(&map_, k, giveLocation ? &x : nullptr, &l, &r), expected)
          << "step " << step;
    }
    ASSERT_TRUE(isValidMap(map_)) << "step " << step;
    std::vector<PinView> pins = pinsOf(map_);
    ASSERT_EQ(pins.size(), model.size()) << "step " << step;
    for (size_t i = 0; i < pins.size(); ++i) {
      // Locations and colours are compared exactly, since edits copy them and do no arithmetic on
      // them. A mismatch ends the test, because later steps build on this state.
      ASSERT_EQ(pins[i].location, model[i].location) << "step " << step << " pin " << i;
      ASSERT_EQ(pins[i].left, model[i].left) << "step " << step << " pin " << i;
      ASSERT_EQ(pins[i].right, model[i].right) << "step " << step << " pin " << i;
    }
  }
}

} // namespace
} // namespace qx
