// Colour-map storage, lookup and pin editing.
//
// A map of N spans has pins 0..N: pin 0 at span 0's left end, pin N at span
// N-1's right end, interior pin k between spans k-1 and k. Maps read from a
// file are stored as read, so every operation here stays within the spans the
// table actually holds, whatever their locations say.

#include "colormap/colormap.h"

#include <cmath>

namespace qx {
namespace {

ColorSpan *spansOf(ColorMap *map) {
  return reinterpret_cast<ColorSpan *>(map + 1);
}
const ColorSpan *spansOf(const ColorMap *map) {
  return reinterpret_cast<const ColorSpan *>(map + 1);
}

bool sameColor(const Rgba &a, const Rgba &b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

} // namespace

ColorMap *colorMapNew(const Rgba &a, const Rgba &b) {
  ColorMap *map = VarTableNew(sizeof(ColorSpan), 1, 1);
  if (!map) return nullptr;
  // The table has room for its one span, so appending it cannot fail.
  auto *span = static_cast<ColorSpan *>(VarTableAppend(&map, 1));
  *span = {0.0, 1.0, a, b};
  return map;
}

void colorMapFree(ColorMap *map) {
  if (map) VarTableFree(&map);
}

void colorMapGetColor(const ColorMap *map, double t, Rgba *out) {
  if (t > 1.0) t = 1.0;
  if (!(t >= 0.0)) t = 0.0; // negative or not a number
  uint32_t n = VarTableCount(map);
  const ColorSpan *spans = n ? spansOf(map) : nullptr;
  for (uint32_t i = 0; i < n; ++i) {
    const ColorSpan &s = spans[i];
    if (!(s.leftLocation <= t && t <= s.rightLocation)) continue;
    double width = s.rightLocation - s.leftLocation;
    if (width == 0.0) {
      // Two pins at one place (a pin inserted at 0): no gradient to follow.
      *out = s.leftColor;
      return;
    }
    double f = (t - s.leftLocation) / width;
    const Rgba &l = s.leftColor;
    const Rgba &r = s.rightColor;
    *out = {l.r + f * (r.r - l.r), l.g + f * (r.g - l.g), l.b + f * (r.b - l.b),
            l.a + f * (r.a - l.a)};
    return;
  }
  *out = {0.0, 0.0, 0.0, 0.0};
}

int16_t colorMapInsertPin(ColorMap **map, double location, const Rgba &left, const Rgba &right) {
  if (!map || !*map) return -1;
  // The colours may live in the table, which the insertion may move.
  const Rgba l = left;
  const Rgba r = right;
  uint32_t n = (*map)->count;
  const ColorSpan *spans = spansOf(*map);
  uint32_t c = n;
  for (uint32_t i = n; i-- > 0;) {
    if (spans[i].leftLocation <= location && location <= spans[i].rightLocation) {
      c = i;
      break;
    }
  }
  if (c == n) return -1; // outside the map, or no span at all
  if (!VarTableInsert(map, c + 1, 1)) return -1;
  ColorSpan *s = spansOf(*map);
  s[c + 1] = {location, s[c].rightLocation, r, s[c].rightColor};
  s[c].rightLocation = location;
  s[c].rightColor = l;
  return static_cast<int16_t>(c + 1);
}

int16_t colorMapModifyPin(ColorMap **map, int16_t index, const double *location, const Rgba *left,
                          const Rgba *right) {
  if (!map || !*map) return -1;
  int32_t n = static_cast<int32_t>((*map)->count);
  int32_t k = index;
  if (k < 0 || k > n) return index;
  ColorSpan *s = spansOf(*map);
  if (left && k >= 1) s[k - 1].rightColor = *left;
  if (right && k < n) s[k].leftColor = *right;
  if (!location || k == 0 || k == n) return index;

  double p = *location;
  // Not-a-number counts as outside: no span could take the pin back.
  if (!(p >= s[0].leftLocation && p <= s[n - 1].rightLocation)) return -1;
  const Rgba l = s[k - 1].rightColor;
  const Rgba r = s[k].leftColor;
  const ColorSpan before = s[k - 1];
  const ColorSpan after = s[k];
  colorMapDeletePin(map, index);
  int16_t moved = colorMapInsertPin(map, p, l, r);
  if (moved < 0) {
    // Only a map with gaps between its spans gets here. Put the pin back;
    // the deletion left a free slot, so this needs no memory.
    VarTableInsert(map, static_cast<uint32_t>(k), 1);
    s = spansOf(*map);
    s[k - 1] = before;
    s[k] = after;
    return -1;
  }
  return moved;
}

int16_t colorMapEnumPin(const ColorMap *map, int16_t index, double *location, Rgba *left,
                        Rgba *right) {
  int32_t n = static_cast<int32_t>(VarTableCount(map));
  int32_t k = index;
  if (n == 0 || k < 0 || k > n) return kPinNone;
  const ColorSpan *s = spansOf(map);
  double at;
  Rgba l, r;
  int16_t kind;
  if (k == 0) {
    at = s[0].leftLocation;
    l = r = s[0].leftColor;
    kind = kPinStart;
  } else if (k == n) {
    at = s[n - 1].rightLocation;
    l = r = s[n - 1].rightColor;
    kind = kPinEnd;
  } else {
    at = s[k - 1].rightLocation;
    l = s[k - 1].rightColor;
    r = s[k].leftColor;
    kind = sameColor(l, r) ? kPinSmooth : kPinStep;
  }
  if (location) *location = at;
  if (left) *left = l;
  if (right) *right = r;
  return kind;
}

int16_t colorMapClosestPin(const ColorMap *map, double location) {
  double best = 99.0;
  int16_t bestIndex = 0;
  for (int32_t k = 0; k <= INT16_MAX; ++k) {
    double at;
    if (colorMapEnumPin(map, static_cast<int16_t>(k), &at, nullptr, nullptr) == kPinNone) break;
    double d = std::fabs(location - at);
    if (d < best) {
      best = d;
      bestIndex = static_cast<int16_t>(k);
    }
  }
  return bestIndex;
}

int16_t colorMapDeletePin(ColorMap **map, int16_t index) {
  if (!map || !*map) return 0;
  int32_t n = static_cast<int32_t>((*map)->count);
  int32_t k = index;
  if (k <= 0 || k >= n) return 0;
  ColorSpan *s = spansOf(*map);
  s[k - 1].rightLocation = s[k].rightLocation;
  s[k - 1].rightColor = s[k].rightColor;
  VarTableDelete(map, static_cast<uint32_t>(k), 1);
  return 1;
}

} // namespace qx
