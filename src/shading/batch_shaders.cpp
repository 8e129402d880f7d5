// The batch forms of the colour shaders that end in t: the same operations as
// their one-sample shaders, in the same order, over arrays.
#include "shading/batch_shaders.h"

#include "frame/kinds.h"
#include "shading/noise.h"
#include "shading/ridged_multifractal.h"
#include "shading/shader_kit.h"
#include "shading/shaders.h"

#include <cmath>
#include <iterator>

namespace qx {

namespace {

using Values = double[kNoiseBatch];

// The points with the period lattice of the layer when it tiles
// periodically; the batches a shader derives from them carry it on
// (permuted with the coordinates).
inline PointBatch tilePoints(const PointBatch &p, const ShadingContext &context) {
  // The batch carries pointers to the caller's coordinate arrays, so it is usable only while those
  // arrays live. Only the period is replaced.
  return {p.x, p.y, p.z, p.n, periodXYZ(context)};
}

// 1 - V * noise of the points, or 1 everywhere when V is 0 (`strict`: V != 0,
// else V > 0 decides, as the shaders differ in which they test).
void varianceWeights(double V, bool any, const PointBatch &p, double *w) {
  // The caller picks the test and passes its outcome: marble sends V != 0, wood V > 0. A negative
  // variance therefore raises marble's weights above 1 where the noise is positive, but leaves
  // wood's at 1.
  if (any) {
    noiseBatch(p, w);
    // w first holds the noise and is then overwritten in place: with V = 0.5, a noise of 0.4
    // becomes a weight of 0.8.
    for (int i = 0; i < p.n; ++i) w[i] = 1.0 - V * w[i];
  } else {
    for (int i = 0; i < p.n; ++i) w[i] = 1.0;
  }
}

// p += amount(i) * vectorTurbulence(p), componentwise, into the arrays x, y, z.
template <typename Amount>
void displaceBatch(const PointBatch &p, Amount amount, double *x, double *y, double *z) {
  // The scratch arrays hold kNoiseBatch values, so p.n must not exceed that. The same limit
  // applies to each function here that declares Values.
  Values dx, dy, dz;
  // All three offsets are taken at the undisplaced point, before any coordinate is written, so
  // moving x cannot influence the offsets of y or z.
  vectorTurbulenceBatch(p, dx, dy, dz);
  for (int i = 0; i < p.n; ++i) {
    const double a = amount(i);
    x[i] = p.x[i] + a * dx[i];
    y[i] = p.y[i] + a * dy[i];
    z[i] = p.z[i] + a * dz[i];
  }
}

void marbleValues(const ColorLayer &layer, const PointBatch &points, double *t,
                  ShadingContext &context) {
  const PointBatch p = tilePoints(points, context);
  const int n = p.n;
  const double V = layer.variance;
  Values A, turb;
  varianceWeights(V, V != 0.0, p, A);
  // From here A is the finished turbulence amplitude, shared by all the veining passes below.
  for (int i = 0; i < n; ++i) A[i] = A[i] * layer.turbulence;
  // Swapping coordinates gives each pass a different turbulence from the same function. The period
  // lattice must be swapped the same way, or the periods would apply to the wrong axes.
  turbulenceBatch({p.z, p.y, p.x, n, periodZYX(context)}, turb);
  for (int i = 0; i < n; ++i) t[i] = triangleWave(p.z[i] + A[i] * turb[i]);
  // The two variation tests are independent and their factors multiply into t, so a variation that
  // reaches both thresholds gets the product of three waves. turb is scratch and is refilled for
  // each pass.
  if (layer.variation >= kMarbleCloudyStreaks) {
    turbulenceBatch(p, turb);
    for (int i = 0; i < n; ++i) t[i] = t[i] * sineWave(p.x[i] + A[i] * turb[i]);
  }
  if (layer.variation >= kMarbleWhispySplotches) {
    turbulenceBatch({p.y, p.x, p.z, n, periodYXZ(context)}, turb);
    for (int i = 0; i < n; ++i) t[i] = t[i] * triangleWave(p.y[i] + A[i] * turb[i]);
  }
}

// The context is unused: no layer lattice is attached, and the swapped batch for the variance
// noise is built without a period.
void woodValues(const ColorLayer &layer, const PointBatch &p, double *t, ShadingContext &) {
  const int n = p.n;
  const double V = layer.variance;
  Values dx, dy, dz, A;
  vectorTurbulenceBatch(p, dx, dy, dz);
  varianceWeights(V, V > 0.0, {p.y, p.x, p.z, n}, A);
  for (int i = 0; i < n; ++i) {
    const double a = A[i] * layer.turbulence;
    const double u = p.x[i] + sineWave(a * (p.x[i] + dx[i]));
    const double v = p.y[i] + sineWave(a * (p.y[i] + dy[i]));
    const double r = std::sqrt(u * u + v * v);
    // r is a square root and so not negative; dropping its whole part leaves the position within
    // one ring, 2.75 giving 0.75.
    t[i] = r - std::trunc(r);
  }
}

// Clouds: noise at the point displaced by T, or by T (1 - V noise) when V > 0.
void cloudsValues(const ColorLayer &layer, const PointBatch &points, double *t,
                  ShadingContext &context) {
  const PointBatch p = tilePoints(points, context);
  const int n = p.n;
  const double T = layer.turbulence, V = layer.variance;
  // Without turbulence the point would not move, so the noise is read directly and the costlier
  // vector turbulence is skipped.
  if (T == 0.0) {
    noiseBatch(p, t);
    return;
  }
  Values amount, x, y, z;
  if (V > 0.0) {
    noiseBatch({p.y, p.x, p.z, n, periodYXZ(context)}, amount);
    for (int i = 0; i < n; ++i) amount[i] = T * (1.0 - V * amount[i]);
  } else {
    for (int i = 0; i < n; ++i) amount[i] = T;
  }
  displaceBatch(
      p, [&](int i) { return amount[i]; }, x, y, z);
  // The displaced coordinates are still in x, y, z order, so the unswapped period is the right one
  // here.
  noiseBatch({x, y, z, n, p.period}, t);
}

void spotsValues(const ColorLayer &, const PointBatch &points, double *t, ShadingContext &context) {
  const PointBatch p = tilePoints(points, context);
  noiseBatch(p, t);
}

void graniteValues(const ColorLayer &, const PointBatch &points, double *t,
                   ShadingContext &context) {
  graniteNoiseBatch(tilePoints(points, context), t);
}

void agateValues(const ColorLayer &layer, const PointBatch &points, double *t,
                 ShadingContext &context) {
  const PointBatch p = tilePoints(points, context);
  const int n = p.n;
  Values a, w;
  turbulenceBatch(p, a);
  if (layer.variance > 0.0) {
    noiseBatch(p, w);
    for (int i = 0; i < n; ++i) a[i] = a[i] * (1.0 - layer.variance * w[i]);
  }
  for (int i = 0; i < n; ++i) {
    const double s = sineWave(1.3 * a[i] + 1.1 * p.z[i]);
    // The power of a negative base would not be a number, so s must not fall below -1. The
    // exponent below 1 lifts the middle tones: s = 0 gives about 0.59 rather than 0.5, while -1
    // and 1 still give 0 and 1.
    t[i] = std::pow((s + 1.0) * 0.5, 0.77);
  }
}

void poweredNoiseValues(const ColorLayer &layer, const PointBatch &points, double *t,
                        ShadingContext &context) {
  const PointBatch p = tilePoints(points, context);
  const int n = p.n;
  // A contrast of 0.2 gives exponent 1 and leaves the noise as it is; 0.4 squares it, turning 0.5
  // into 0.25; 0 makes every value 1.
  const double e = 5.0 * layer.contrast;
  if (layer.turbulence != 0.0) {
    Values x, y, z;
    displaceBatch(
        p, [&](int) { return layer.turbulence; }, x, y, z);
    noiseBatch({x, y, z, n, p.period}, t);
  } else {
    noiseBatch(p, t);
  }
  for (int i = 0; i < n; ++i) t[i] = std::pow(t[i], e);
}

void cellularValues(const ColorLayer &layer, const PointBatch &points, double *t,
                    ShadingContext &context) {
  const PointBatch p = tilePoints(points, context);
  const int n = p.n;
  // Unlike the powered noise, which tests for != 0, a negative turbulence here leaves the points
  // where they are.
  if (layer.turbulence > 0.0) {
    Values x, y, z;
    displaceBatch(
        p, [&](int) { return layer.turbulence; }, x, y, z);
    // Only the displacement is batched. The cell value is found point by point and receives the
    // context instead of the batch's period.
    for (int i = 0; i < n; ++i) t[i] = cellularValue(context, layer, {x[i], y[i], z[i]});
  } else {
    for (int i = 0; i < n; ++i) t[i] = cellularValue(context, layer, {p.x[i], p.y[i], p.z[i]});
  }
}

// The amplitude goes through the tiling blend, which the plain pass of a run
// leaves as it is.
void grainValues(const ColorLayer &layer, const PointBatch &points, double *t,
                 ShadingContext &context) {
  const PointBatch p = tilePoints(points, context);
  Values c;
  if (layer.variance > 0.0) {
    noiseBatch({p.y, p.x, p.z, p.n, periodYXZ(context)}, c);
    for (int i = 0; i < p.n; ++i) c[i] = layer.contrast * (1.0 - layer.variance * c[i]);
  } else {
    for (int i = 0; i < p.n; ++i) c[i] = layer.contrast;
  }
  // The coordinates matter only through the variance noise above. The calls sharing context.random
  // stay in point order, as the one-sample shader would make them.
  for (int i = 0; i < p.n; ++i) t[i] = grainValue(context.random, c[i]);
}

// A displacement by the Turbulence when it is not 0, into x, y, z.
void displaceByTurbulence(const ColorLayer &layer, const PointBatch &p, double *x, double *y,
                          double *z) {
  if (layer.turbulence != 0.0) {
    displaceBatch(
        p, [&](int) { return layer.turbulence; }, x, y, z);
    return;
  }
  // The copy lets callers read x, y and z without knowing whether a displacement took place.
  for (int i = 0; i < p.n; ++i) x[i] = p.x[i], y[i] = p.y[i], z[i] = p.z[i];
}

void sineSumValues(const ColorLayer &layer, const PointBatch &p, double *t, ShadingContext &) {
  Values x, y, z;
  displaceByTurbulence(layer, p, x, y, z);
  for (int i = 0; i < p.n; ++i) {
    const double s = std::sin(x[i]) + std::sin(y[i]) + std::sin(z[i]);
    // The sum lies in -3 to 3, so its square times one ninth lies in 0 to 1. Sines of 1, 1 and 0
    // give 4/9, and so do their negatives.
    t[i] = s * s * 0.1111111111111111;
  }
}

void ringsValues(const ColorLayer &layer, const PointBatch &p, double *t, ShadingContext &) {
  Values x, y, z;
  displaceByTurbulence(layer, p, x, y, z);
  // The fractional part of the distance from the origin makes concentric shells one unit thick: a
  // distance of 2.25 gives 0.25.
  for (int i = 0; i < p.n; ++i)
    t[i] = std::fmod(std::sqrt(x[i] * x[i] + y[i] * y[i] + z[i] * z[i]), 1.0);
}

void ridgedValues(const ColorLayer &layer, const PointBatch &points, double *t,
                  ShadingContext &context) {
  const PointBatch p = tilePoints(points, context);
  // Turbulence moves no points here; it is passed to the multifractal as a parameter, as is five
  // times the contrast.
  ridgedMultifractalBatch(p, 1.0, 2.0, 10, layer.turbulence, 5.0 * layer.contrast, t);
}

// In kind order; null: shaded one sample at a time.
constexpr ColorValuesFn kColorValues[] = {
    nullptr,            // 0
    nullptr,            // 1
    cloudsValues,       // 2
    marbleValues,       // 3
    woodValues,         // 4
    checkersValues,     // 5
    spotsValues,        // 6
    agateValues,        // 7
    graniteValues,      // 8
    nullptr,            // 9
    nullptr,            // 10
    nullptr,            // 11
    nullptr,            // 12
    nullptr,            // 13
    nullptr,            // 14
    sineSumValues,      // 15
    ringsValues,        // 16
    ridgedValues,       // 17
    nullptr,            // 18
    poweredNoiseValues, // 19
    grainValues,        // 20
    cellularValues,     // 21
};

// The height gradient of heightGradient over the run: the field at the point
// and one step along x, along y and along both.
template <typename Heights>
void heightGradients(Heights heights, const PointBatch &p, double step, double amplitude,
                     double *vx, double *vy, double *vz) {
  const int n = p.n;
  Values x1, y1, h0, hX, hY, hXY;
  for (int i = 0; i < n; ++i) x1[i] = p.x[i] + step, y1[i] = p.y[i] + step;
  // z is the same in all four evaluations, so only changes along x and y tilt the result. A shift
  // keeps the axis order, so the period passes through unchanged.
  heights({p.x, p.y, p.z, n, p.period}, h0);
  heights({x1, p.y, p.z, n, p.period}, hX);
  heights({p.x, y1, p.z, n, p.period}, hY);
  heights({x1, y1, p.z, n, p.period}, hXY);
  for (int i = 0; i < n; ++i) {
    // This is (h0 - hX) + (h0 - hXY) / 2, which is 0 on a flat field and negative where the height
    // rises along x. The differences are not divided by the step, so changing the step also
    // changes how strong the relief looks.
    const double gx = 1.5 * h0[i] - hX[i] - hXY[i] / 2.0;
    const double gy = 1.5 * h0[i] - hY[i] - hXY[i] / 2.0;
    constexpr double gz = 0.3333333333333333;
    // The constant is gz squared, which keeps the length at one third or more, so the divisions
    // below cannot meet zero. A flat field gives (0, 0, amplitude).
    const double length = std::sqrt(gx * gx + gy * gy + 0.1111111111111111);
    vx[i] = amplitude * (gx / length);
    vy[i] = amplitude * (gy / length);
    vz[i] = amplitude * (gz / length);
  }
}

void wrinkleHeights(const PointBatch &p, double *h) {
  foldedNoiseBatch(p, h);
}

void dentHeights(const PointBatch &p, double *h) {
  noiseBatch(p, h);
  // Cubing keeps low noise close to the full height and lets only high noise sink: 0.1 gives
  // 0.999, 0.5 gives 0.875 and 0.9 gives 0.271.
  for (int i = 0; i < p.n; ++i) h[i] = 1.0 - h[i] * h[i] * h[i];
}

constexpr double kNoiseStep = 0.05; // height-gradient step of Wrinkles and Dents

void wrinklesValues(const BumpLayer &bump, const PointBatch &p, double *vx, double *vy,
                    double *vz) {
  // Bump shaders receive no context, so any period has to arrive already set in p.
  heightGradients(wrinkleHeights, p, kNoiseStep, bump.amplitude, vx, vy, vz);
}

void dentsValues(const BumpLayer &bump, const PointBatch &p, double *vx, double *vy, double *vz) {
  heightGradients(dentHeights, p, kNoiseStep, bump.amplitude, vx, vy, vz);
}

void bumpsValues(const BumpLayer &bump, const PointBatch &p, double *vx, double *vy, double *vz) {
  // The noise vector is itself the result, scaled by the amplitude; no heights are compared and
  // nothing is normalised.
  vectorNoiseBatch(p, vx, vy, vz);
  const double a = bump.amplitude;
  for (int i = 0; i < p.n; ++i) vx[i] = a * vx[i], vy[i] = a * vy[i], vz[i] = a * vz[i];
}

} // namespace

BumpValuesFn bumpValuesShader(int16_t kind) {
  switch (kind) {
  case kBumpWrinkles:
    return wrinklesValues;
  case kBumpBumps:
    return bumpsValues;
  case kBumpDents:
    return dentsValues;
  default:
    // Null tells the caller that this kind has no batch form, so it must be tested before the
    // call.
    return nullptr;
  }
}

ColorValuesFn colorValuesShader(int16_t kind) {
  // The table is indexed by position, so an entry must stay at its kind's number. With 22 entries,
  // -1 and 22 both return null, the same answer as a kind without a batch form.
  if (kind < 0 || kind >= static_cast<int16_t>(std::size(kColorValues))) return nullptr;
  return kColorValues[kind];
}

} // namespace qx
