// Automatic colour maps, and giving a layer one.
//
// Every generator starts a new map and inserts pins into it. Random variants
// draw rand() mod 100 from the generator they are given, in exactly the order
// written, so a given seed always gives the same map. An insertion that fails
// for lack of memory is skipped (the map keeps its other pins), and the draws
// go on as usual.

#include "frame/autocolor.h"

#include "support/rand.h"

#include <cmath>
#include <iterator>

namespace qx {
namespace {

constexpr double kJitterRange = 0.25; // E
constexpr double kPinSpacing = 0.05;

int draw(RandomState &random) {
  return qx::rand(random) % 100;
}

double clamp01(double v) {
  if (v < 0.0) return 0.0;
  if (v > 1.0) return 1.0;
  return v;
}

// c with d added to red, green and blue, each clamped to 0..1; the fourth
// component stays that of c.
Rgba shift(const Rgba &c, double d) {
  return {clamp01(c.r + d), clamp01(c.g + d), clamp01(c.b + d), c.a};
}

// from + (to - from) * w on all four components, unclamped.
Rgba mix(const Rgba &from, const Rgba &to, double w) {
  return {from.r + (to.r - from.r) * w, from.g + (to.g - from.g) * w, from.b + (to.b - from.b) * w,
          from.a + (to.a - from.a) * w};
}

double smallJitter(RandomState &random) {
  int r = draw(random);
  return kJitterRange * 0.5 * r * 0.01 - kJitterRange * 0.25;
}

double wideJitter(RandomState &random) {
  int r = draw(random);
  return r * 0.01 * kJitterRange - kJitterRange * 0.5;
}

// A wide jitter whose sign is flipped when a first wide jitter is negative.
double signedJitter(RandomState &random) {
  if (wideJitter(random) >= 0.0) return wideJitter(random);
  return -wideJitter(random);
}

double fineJitter(RandomState &random) {
  int r = draw(random);
  return r * 0.01 * 0.1 - 0.05;
}

// A location within half a spacing of pass i's place.
double jitteredLocation(RandomState &random, int i) {
  int r = draw(random);
  return kPinSpacing * i + (r * 0.01 * 0.05 - 0.025);
}

void insert(ColorMap **map, double location, const Rgba &left, const Rgba &right) {
  colorMapInsertPin(map, location, left, right);
}

bool odd(int i) {
  return i % 2 != 0;
}

// Modes 0 and 11: a plain gradient.
ColorMap *plainGradient(const Rgba &f, const Rgba &b, RandomState &) {
  return colorMapNew(f, b);
}

// Mode 1: twenty solid bands, F, B, F, ... ending in B.
ColorMap *solidBands(const Rgba &f, const Rgba &b, RandomState &) {
  ColorMap *map = colorMapNew(f, b);
  if (!map) return nullptr;
  for (int i = 1; i <= 19; ++i) {
    if (odd(i))
      insert(&map, kPinSpacing * i, f, b);
    else
      insert(&map, kPinSpacing * i, b, f);
  }
  return map;
}

// Mode 2: pins at 1/2, 3/4, 7/8, ... in jittered B and F by turns.
ColorMap *halvingSteps(const Rgba &f, const Rgba &b, RandomState &random) {
  ColorMap *map = colorMapNew(f, b);
  if (!map) return nullptr;
  double w = 1.0;
  for (int i = 0; i <= 10; ++i) {
    w = w / 2;
    double d = smallJitter(random);
    Rgba c = shift(odd(i) ? f : b, d);
    insert(&map, 1 - w, c, c);
  }
  return map;
}

// Modes 3, 5, 6, 8, 10: nineteen jittered steps from F shifted by turns up and
// down to a finely jittered `right` colour, over a base colour.
ColorMap *jitteredSteps(const Rgba &f, const Rgba &base, const Rgba &right, RandomState &random) {
  ColorMap *map = colorMapNew(base, base);
  if (!map) return nullptr;
  for (int i = 1; i <= 19; ++i) {
    double d = signedJitter(random);
    double s = odd(i) ? 1.0 : -1.0;
    Rgba l = shift(f, s * d);
    double j = fineJitter(random);
    Rgba r = shift(right, j);
    double x = jitteredLocation(random, i);
    insert(&map, x, l, r);
  }
  return map;
}

ColorMap *jitteredStepsOverB(const Rgba &f, const Rgba &b, RandomState &random) {
  return jitteredSteps(f, b, b, random);
}

ColorMap *jitteredStepsOverF(const Rgba &f, const Rgba & /*b*/, RandomState &random) {
  return jitteredSteps(f, f, f, random);
}

// Mode 4: nineteen fully transparent jittered pins, B and F by turns.
ColorMap *transparentPins(const Rgba &f, const Rgba &b, RandomState &random) {
  ColorMap *map = colorMapNew(f, f);
  if (!map) return nullptr;
  for (int i = 1; i <= 19; ++i) {
    double d = wideJitter(random);
    Rgba c = shift(odd(i) ? b : f, d);
    c.a = 0.0;
    double x = jitteredLocation(random, i);
    insert(&map, x, c, c);
  }
  return map;
}

// Mode 7: eighteen ramps ending in a jittered F, and one B step at a random place.
ColorMap *rampsWithOneStep(const Rgba &f, const Rgba &b, RandomState &random) {
  ColorMap *map = colorMapNew(f, f);
  if (!map) return nullptr;
  for (int i = 1; i <= 18; ++i) {
    double d = smallJitter(random);
    insert(&map, kPinSpacing * i, shift(f, d), f);
  }
  int r = draw(random);
  insert(&map, 0.01 * r, b, f);
  return map;
}

// Mode 9: twenty solid spans of jittered B and F by turns, the last one F.
ColorMap *solidJitteredSpans(const Rgba &f, const Rgba &b, RandomState &random) {
  ColorMap *map = colorMapNew(f, f);
  if (!map) return nullptr;
  Rgba previous = f;
  for (int i = 1; i <= 19; ++i) {
    double d = wideJitter(random);
    Rgba c = i == 19 ? f : shift(odd(i) ? b : f, d);
    double x = jitteredLocation(random, i);
    insert(&map, x, previous, c);
    previous = c;
  }
  return map;
}

// Mode 12: F to B and back to F.
ColorMap *mirrored(const Rgba &f, const Rgba &b, RandomState &) {
  ColorMap *map = colorMapNew(f, f);
  if (!map) return nullptr;
  insert(&map, 0.5, b, b);
  return map;
}

// Mode 13: eight soft stripes of B and F by turns.
ColorMap *softStripes(const Rgba &f, const Rgba &b, RandomState &) {
  ColorMap *map = colorMapNew(f, f);
  if (!map) return nullptr;
  for (int i = 1; i <= 8; ++i) {
    const Rgba &x = odd(i) ? b : f;
    const Rgba &y = odd(i) ? f : b;
    insert(&map, 0.1 * i - 0.025, x, x);
    insert(&map, 0.1 * i + 0.025, y, y);
  }
  return map;
}

// Mode 14: twenty jittered ramps from F up to B.
ColorMap *sawtooth(const Rgba &f, const Rgba &b, RandomState &random) {
  ColorMap *map = colorMapNew(f, b);
  if (!map) return nullptr;
  for (int i = 1; i <= 19; ++i) {
    double x = jitteredLocation(random, i);
    insert(&map, x, b, f);
  }
  return map;
}

// Mode 15: one sine cycle between F and B, sampled at nineteen pins.
ColorMap *sineCycle(const Rgba &f, const Rgba &b, RandomState &) {
  Rgba middle = mix(f, b, 0.5);
  ColorMap *map = colorMapNew(middle, middle);
  if (!map) return nullptr;
  for (int i = 0; i <= 18; ++i) {
    double w = (std::sin(i * 0.05263157894736842 * 6.28318530718) + 1) * 0.5;
    Rgba c = mix(f, b, w);
    insert(&map, kPinSpacing * (i + 1), c, c);
  }
  return map;
}

// Mode 16: twenty passes of random mixtures of F and B at random places.
ColorMap *randomMixtures(const Rgba &f, const Rgba &b, RandomState &random) {
  ColorMap *map = colorMapNew(f, b);
  if (!map) return nullptr;
  for (int i = 0; i <= 19; ++i) {
    draw(random);
    draw(random);
    draw(random);
    int r4 = draw(random);
    Rgba c1 = mix(f, b, 0.01 * draw(random));
    if (odd(r4)) {
      // A step from c1 to a mixture from the other end.
      Rgba c2 = mix(b, f, 0.01 * draw(random));
      insert(&map, 0.01 * draw(random), c1, c2);
    }
    insert(&map, 0.01 * draw(random), c1, c1);
  }
  return map;
}

using Generator = ColorMap *(*)(const Rgba &f, const Rgba &b, RandomState &random);

// One line per mode.
constexpr Generator kGenerators[] = {
    plainGradient,      // 0
    solidBands,         // 1
    halvingSteps,       // 2
    jitteredStepsOverB, // 3
    transparentPins,    // 4
    jitteredStepsOverF, // 5
    jitteredStepsOverB, // 6
    rampsWithOneStep,   // 7
    jitteredStepsOverB, // 8
    solidJitteredSpans, // 9
    jitteredStepsOverB, // 10
    plainGradient,      // 11
    mirrored,           // 12
    softStripes,        // 13
    sawtooth,           // 14
    sineCycle,          // 15
    randomMixtures,     // 16
};
static_assert(std::size(kGenerators) == kAutoColorModes);

} // namespace

ColorMap *autoColorMap(const ColorLayer &layer, int16_t mode, RandomState &random) {
  if (mode < 0 || mode >= kAutoColorModes) return nullptr;
  return kGenerators[mode](layer.foreColor, layer.backColor, random);
}

void autoColorLayer(ColorLayer &layer, const Rgba &f, const Rgba &b, int16_t mode,
                    RandomState &random) {
  layer.foreColor = f;
  layer.backColor = b;
  layer.autoColorMode = mode;
  colorMapFree(layer.colorMap);
  layer.colorMap = nullptr;
  layer.colorMap = autoColorMap(layer, mode, random);
  layer.autoColorFlag = 0;
}

} // namespace qx
