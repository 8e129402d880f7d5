// The gradient wash: a colour-map position from the sample's place in the
// picture, by wash type.
#include <cmath>
#include <iterator>
#include <numbers>

#include "frame/kinds.h"
#include "shading/shader_kit.h"
#include "shading/shaders.h"

namespace qx {

namespace {

// The picture position in whole thousandths, trunc(1000 u). Positions far
// outside 0..1 (or not numbers) have no meaningful thousandth; they are
// pinned to 0 so that the conversion stays defined.
inline int32_t thousandths(double u) {
  const double a = 1000.0 * u;
  return a > -1e9 && a < 1e9 ? static_cast<int32_t>(a) : 0;
}

struct Place {
  double u, v;
  int32_t a, b; // thousandths of u and v
};

constexpr double kOver708 = 0.0014124293785310734;  // 1/708
constexpr double kOver1415 = 0.0007067137809187279; // 1/1415

inline double radius(double dx, double dy, double scale) {
  return std::sqrt(dx * dx + dy * dy) * scale;
}

// The angle about the centre, sweeping 0..1 twice per turn. The offsets are
// 16-bit, as the wash has always taken them.
double angular(const Place &p) {
  const auto X = static_cast<int16_t>(p.a - 500), Y = static_cast<int16_t>(p.b - 500);
  double t = (std::atan2(static_cast<double>(X), static_cast<double>(Y)) + std::numbers::pi) /
             std::numbers::pi;
  if (t > 1.0) t = t - 1.0;
  return t;
}

using WashFn = double (*)(const Place &p);

// Wash types -1..13, one line each (index = type + 1).
constexpr WashFn kWashes[] = {
    [](const Place &) { return 0.0; },        // -1 solid colour
    [](const Place &p) { return p.u; },       // 0 "Right"
    [](const Place &p) { return 1.0 - p.u; }, // 1 "Left"
    [](const Place &p) { return p.v; },       // 2 "Down"
    [](const Place &p) { return 1.0 - p.v; }, // 3 "Up"
    angular,                                  // 4 "Angular"
    [](const Place &p) {                      // 5 "Radial"
      return radius(500.0 - p.a, 500.0 - p.b, kOver708);
    },
    [](const Place &p) { return (1.0 - p.u + p.v) / 2.0; },           // 6 "Up-Right"
    [](const Place &p) { return ((1.0 - p.u) + (1.0 - p.v)) / 2.0; }, // 7 "Up-Left"
    [](const Place &p) { return (p.u + p.v) / 2.0; },                 // 8 "Down-Right"
    [](const Place &p) { return (1.0 - p.v + p.u) / 2.0; },           // 9 "Down-Left"
    [](const Place &p) {                                              // 10 "Up-Left Radial"
      return radius(p.a, p.b, kOver1415);
    },
    [](const Place &p) { // 11 "Up-Right Radial"
      return radius(1000.0 - p.a, p.b, kOver1415);
    },
    [](const Place &p) { // 12 "Lower-Left Radial"
      return radius(p.a, 1000.0 - p.b, kOver1415);
    },
    [](const Place &p) { // 13 "Lower-Right Radial"
      return radius(1000.0 - p.a, 1000.0 - p.b, kOver1415);
    },
};
static_assert(std::size(kWashes) == std::size(kWashTypes), "one line per wash type -1..13");

} // namespace

int16_t gradientWash(SampleState &sample, const ColorLayer *layer, double u, double v) {
  Rgba &out = sample.layerColor;
  const int32_t index = layer->washType - kWashSolid;
  if (index < 0 || index >= static_cast<int32_t>(std::size(kWashes))) {
    out = {0.0, 0.0, 0.0, 0.0};
    return 0;
  }
  const Place place{u, v, thousandths(u), thousandths(v)};
  colorMapGetColor(layer->colorMap, kWashes[index](place), &out);
  return 0;
}

} // namespace qx
