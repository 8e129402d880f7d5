// The lighting terms of a run in vector code, compiled once for each SIMD
// target with Highway's per-target attributes. No fused multiply-add: the
// build pins -ffp-contract=off, which holds inside these functions too.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "render/light_kernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "render/light_kernels.h"
#include "render/lighting.h"

#include <bit>
#include <cmath>
#include <cstdint>

// From here to HWY_AFTER_NAMESPACE the code is compiled with the current target's instructions,
// and HWY_NAMESPACE differs for each target, so the copies do not clash.
HWY_BEFORE_NAMESPACE();
namespace qx {
namespace HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

using D = hn::ScalableTag<double>;
using VD = hn::Vec<D>;

constexpr size_t kLanes = HWY_LANES(double);
// With 4 lanes, a run of 5 samples padded to 8 is read as two whole vectors. A lane count that did
// not divide the padding would read and write beyond it.
static_assert(kLitRunPad % kLanes == 0, "a padded run is whole vectors");

// One vector for each coordinate: lane k of x, y and z belongs to the same sample.
struct Vec3 {
  VD x, y, z;
};

// The unit vector from q toward b, as toward() makes it.
HWY_INLINE Vec3 toward(const Vec3 &q, const Point3 &b) {
  const D d;
  const VD dx = hn::Sub(hn::Set(d, b.x), q.x), dy = hn::Sub(hn::Set(d, b.y), q.y),
           dz = hn::Sub(hn::Set(d, b.z), q.z);
  // The squares are added x and y first, then z, as in the scalar code; another grouping could
  // round the last bit differently. A point lying on b divides 0 by 0 and gives lanes that are not
  // numbers.
  const VD l = hn::Sqrt(hn::Add(hn::Add(hn::Mul(dx, dx), hn::Mul(dy, dy)), hn::Mul(dz, dz)));
  return {hn::Div(dx, l), hn::Div(dy, l), hn::Div(dz, l)};
}

HWY_INLINE VD dot(const Vec3 &a, const Vec3 &b) {
  return hn::Add(hn::Add(hn::Mul(a.x, b.x), hn::Mul(a.y, b.y)), hn::Mul(a.z, b.z));
}

// v when lo <= v <= hi, else `otherwise` (a value that is not a number too).
HWY_INLINE VD within(VD v, double lo, double hi, VD otherwise) {
  const D d;
  // Both comparisons are false for a value that is not a number, which is how it ends up as
  // `otherwise`.
  const auto in = hn::And(hn::Ge(v, hn::Set(d, lo)), hn::Le(v, hn::Set(d, hi)));
  return hn::IfThenElse(in, v, otherwise);
}

// clampUnit: above 0 and below 1 as it is, 1 from 1 up, else 0.
HWY_INLINE VD clampLanes(VD x) {
  const D d;
  const VD zero = hn::Zero(d), one = hn::Set(d, 1.0);
  return hn::IfThenElse(hn::Gt(x, zero), hn::IfThenElse(hn::Lt(x, one), x, one), zero);
}

struct Colour {
  VD r, g, b;
};

// The run's values in arrays, a vector at a time; the powers are taken in a
// scalar loop between the vector passes, so that no vector register lives
// across a call.
using Values = double[kLitRun];

HWY_INLINE void store3(const Vec3 &v, Values &x, Values &y, Values &z, size_t i) {
  const D d;
  hn::Store(v.x, d, x + i), hn::Store(v.y, d, y + i), hn::Store(v.z, d, z + i);
}
HWY_INLINE Vec3 load3(const Values &x, const Values &y, const Values &z, size_t i) {
  const D d;
  return {hn::Load(d, x + i), hn::Load(d, y + i), hn::Load(d, z + i)};
}
HWY_INLINE Vec3 loadU3(const double *x, const double *y, const double *z, size_t i) {
  const D d;
  return {hn::LoadU(d, x + i), hn::LoadU(d, y + i), hn::LoadU(d, z + i)};
}

// The highlight's powers: f^e where f is neither 0 nor a NaN, as the scalar
// term takes them. A value equal to the one before it (a surface lit as one
// point) takes that one's power again.
void highlightPowers(double *f, size_t n, double e) {
  uint64_t lastIn = 0;
  double lastOut = 0.0;
  bool have = false;
  for (size_t i = 0; i < n; ++i) {
    if (!(f[i] != 0.0 && f[i] == f[i])) continue;
    const uint64_t bits = std::bit_cast<uint64_t>(f[i]);
    if (!have || bits != lastIn) lastIn = bits, lastOut = std::pow(f[i], e), have = true;
    f[i] = lastOut;
  }
}

// The diffuse powers d^dullness; a black sample whose term adds only a zero
// (blackDiffuseIsZero) takes none and a value of 0, which gives the same term.
void diffusePowers(double *dd, size_t n, double dullness, bool blackSkips, const LitRun &run) {
  uint64_t lastIn = 0;
  double lastOut = 0.0;
  bool have = false;
  for (size_t i = 0; i < n; ++i) {
    if (blackSkips && blackDiffuseIsZero(run, static_cast<int>(i), dd[i])) {
      dd[i] = 0.0;
      continue;
    }
    const uint64_t bits = std::bit_cast<uint64_t>(dd[i]);
    if (!have || bits != lastIn) lastIn = bits, lastOut = std::pow(dd[i], dullness), have = true;
    dd[i] = lastOut;
  }
}

void lightKernel(const Texture *texture, LitRun &run) {
  const D d;
  const size_t n = static_cast<size_t>(run.n);
  const size_t padded = (n + kLanes - 1) / kLanes * kLanes;
  const double ambient = texture->ambient;
  const double e = 1.0 / texture->roughness;
  const double metal = texture->metallicity, dullness = texture->dullness;
  const bool lit = texture->lights[0].state || texture->lights[1].state || texture->lights[2].state;
  const VD zero = hn::Zero(d), half = hn::Set(d, 0.5);
  alignas(64) Values sr, sg, sb, vx, vy, vz, lx, ly, lz, f, dd;
  for (size_t i = 0; i < padded; i += kLanes) {
    const Vec3 q = loadU3(run.qx, run.qy, run.qz, i);
    const Colour c{hn::LoadU(d, run.r + i), hn::LoadU(d, run.g + i), hn::LoadU(d, run.b + i)};
    Colour sum{zero, zero, zero};
    if (ambient != 0.0) {
      const VD a = hn::Set(d, ambient);
      sum = {hn::Add(sum.r, hn::Mul(c.r, a)), hn::Add(sum.g, hn::Mul(c.g, a)),
             hn::Add(sum.b, hn::Mul(c.b, a))};
    }
    hn::Store(sum.r, d, sr + i), hn::Store(sum.g, d, sg + i), hn::Store(sum.b, d, sb + i);
    if (lit) store3(toward(q, EyePoint), vx, vy, vz, i);
  }
  for (int k = 0; lit && k < 3; ++k) {
    const Light &light = texture->lights[k];
    if (!light.state) continue;
    const bool specular = light.specular > 0.0, diffuse = light.diffuse > 0.0;
    // The light's direction, the highlight's cosine and the diffuse cosine.
    for (size_t i = 0; i < padded; i += kLanes) {
      const Vec3 q = loadU3(run.qx, run.qy, run.qz, i);
      const Vec3 normal = loadU3(run.nx, run.ny, run.nz, i);
      const Vec3 lk = toward(q, light.location);
      store3(lk, lx, ly, lz, i);
      if (specular) {
        const Vec3 v = load3(vx, vy, vz, i);
        const Vec3 hv{hn::Mul(hn::Add(lk.x, v.x), half), hn::Mul(hn::Add(lk.y, v.y), half),
                      hn::Mul(hn::Add(lk.z, v.z), half)};
        const VD hl = hn::Sqrt(dot(hv, hv));
        hn::Store(hn::IfThenElse(hn::Eq(hl, zero), zero, hn::Div(dot(hv, normal), hl)), d, f + i);
      }
      if (diffuse) {
        const VD di = dot(normal, lk);
        hn::Store(hn::IfThenElse(hn::Lt(di, zero), hn::Set(d, 0.0005), di), d, dd + i);
      }
    }
    if (specular && e != 1.0) highlightPowers(f, n, e);
    if (diffuse && dullness != 1.0)
      diffusePowers(dd, n, dullness, blackDiffuseSkips(light, dullness), run);
    const VD lr = hn::Set(d, light.color.r), lg = hn::Set(d, light.color.g),
             lb = hn::Set(d, light.color.b);
    for (size_t i = 0; i < padded; i += kLanes) {
      const Colour c{hn::LoadU(d, run.r + i), hn::LoadU(d, run.g + i), hn::LoadU(d, run.b + i)};
      Colour sum{hn::Load(d, sr + i), hn::Load(d, sg + i), hn::Load(d, sb + i)};
      if (specular) {
        const VD g =
            hn::Mul(within(hn::Load(d, f + i), 0.0, 1.0, zero), hn::Set(d, light.specular));
        if (metal != 0.0) {
          const VD m = hn::Set(d, metal);
          sum.r = hn::Add(sum.r, hn::Mul(g, hn::Sub(lr, hn::Mul(hn::Sub(lr, c.r), m))));
          sum.g = hn::Add(sum.g, hn::Mul(g, hn::Sub(lg, hn::Mul(hn::Sub(lg, c.g), m))));
          sum.b = hn::Add(sum.b, hn::Mul(g, hn::Sub(lb, hn::Mul(hn::Sub(lb, c.b), m))));
        } else {
          sum.r = hn::Add(sum.r, hn::Mul(g, lr));
          sum.g = hn::Add(sum.g, hn::Mul(g, lg));
          sum.b = hn::Add(sum.b, hn::Mul(g, lb));
        }
      }
      if (diffuse) {
        const VD di = hn::Load(d, dd + i);
        VD ee = hn::Mul(hn::IfThenElse(hn::Ge(di, zero), di, zero), hn::Set(d, light.diffuse));
        if (light.randomness > 0.0)
          ee = hn::Sub(ee, hn::Mul(hn::LoadU(d, run.draw[k] + i), hn::Set(d, light.randomness)));
        sum.r = hn::Add(sum.r, hn::Mul(hn::Mul(c.r, lr), ee));
        sum.g = hn::Add(sum.g, hn::Mul(hn::Mul(c.g, lg), ee));
        sum.b = hn::Add(sum.b, hn::Mul(hn::Mul(c.b, lb), ee));
      }
      hn::Store(sum.r, d, sr + i), hn::Store(sum.g, d, sg + i), hn::Store(sum.b, d, sb + i);
    }
  }
  for (size_t i = 0; i < padded; i += kLanes) {
    hn::StoreU(clampLanes(hn::Load(d, sr + i)), d, run.r + i);
    hn::StoreU(clampLanes(hn::Load(d, sg + i)), d, run.g + i);
    hn::StoreU(clampLanes(hn::Load(d, sb + i)), d, run.b + i);
  }
}

} // namespace

// A const at namespace scope has internal linkage unless it was declared extern before, so this
// declaration must stay ahead of the definition.
extern const LightKernel kLightKernel;
const LightKernel kLightKernel = lightKernel;

} // namespace HWY_NAMESPACE
} // namespace qx
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "support/simd_kernels.h"

namespace qx {

// HWY_ONCE lets this through in a single pass over the file; otherwise each target's pass would
// define the function again.
LightKernel lightKernel(SimdTarget target) {
  return QX_SIMD_KERNEL(LightKernel, target, kLightKernel);
}

} // namespace qx
#endif
