// Helpers shared by the colour-map tests: reading a map back as its pins,
// building maps span by span, and checking the invariants every edit keeps.
#pragma once

#include "colormap/colormap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <iomanip>
#include <ostream>
#include <vector>

namespace qx {

inline bool operator==(const Rgba &a, const Rgba &b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
inline std::ostream &operator<<(std::ostream &os, const Rgba &c) {
  return os << std::setprecision(17) << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a
            << ")";
}

namespace test {

struct PinView {
  int16_t kind;
  double location;
  Rgba left, right;
};

// Every pin of the map, enumerated the way a host does: 0, 1, ... until kind 0.
inline std::vector<PinView> pinsOf(const ColorMap *map) {
  std::vector<PinView> pins;
  for (int16_t k = 0;; ++k) {
    PinView p{};
    p.kind = colorMapEnumPin(map, k, &p.location, &p.left, &p.right);
    if (p.kind == kPinNone) break;
    pins.push_back(p);
  }
  return pins;
}

inline const ColorSpan *spansOf(ColorMap *map) {
  return VarTableAt<ColorSpan>(map, 0);
}

// Colours equal within rounding: the gradient formula lands on its right
// colour only to within a few units in the last place.
inline ::testing::AssertionResult nearColor(const Rgba &got, const Rgba &want,
                                            double tolerance = 1e-12) {
  if (std::fabs(got.r - want.r) <= tolerance && std::fabs(got.g - want.g) <= tolerance &&
      std::fabs(got.b - want.b) <= tolerance && std::fabs(got.a - want.a) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << got << " is not " << want;
}

// A table holding exactly these spans, as a loader would store them: nothing
// is checked.
inline ColorMap *mapOfSpans(std::initializer_list<ColorSpan> spans, uint32_t step = 8) {
  ColorMap *map = VarTableNew(sizeof(ColorSpan), static_cast<uint32_t>(spans.size()), step);
  if (!map) return nullptr;
  if (spans.size() == 0) return map;
  auto *s = static_cast<ColorSpan *>(VarTableAppend(&map, static_cast<uint32_t>(spans.size())));
  for (const ColorSpan &span : spans) *s++ = span;
  return map;
}

// A byte copy of the map's whole block, to prove an operation changed nothing.
inline std::vector<unsigned char> imageOf(const ColorMap *map) {
  size_t n = sizeof(VarTable) + size_t{map->capacity} * map->recordSize;
  const auto *p = reinterpret_cast<const unsigned char *>(map);
  return {p, p + n};
}

// At least one span; contiguous; non-decreasing; from 0.0 to 1.0.
inline ::testing::AssertionResult isValidMap(ColorMap *map) {
  if (!map) return ::testing::AssertionFailure() << "no map";
  uint32_t n = VarTableCount(map);
  if (n == 0) return ::testing::AssertionFailure() << "no span";
  if (map->capacity < n) return ::testing::AssertionFailure() << "count above capacity";
  const ColorSpan *s = spansOf(map);
  if (s[0].leftLocation != 0.0) return ::testing::AssertionFailure() << "first location";
  if (s[n - 1].rightLocation != 1.0) return ::testing::AssertionFailure() << "last location";
  for (uint32_t i = 0; i < n; ++i) {
    if (!(s[i].leftLocation <= s[i].rightLocation))
      return ::testing::AssertionFailure() << "span " << i << " runs backwards";
    if (i + 1 < n && s[i].rightLocation != s[i + 1].leftLocation)
      return ::testing::AssertionFailure() << "gap after span " << i;
  }
  return ::testing::AssertionSuccess();
}

} // namespace test
} // namespace qx
