// The lighting terms of a run in vector code, compiled once for each SIMD
// target with Highway's per-target attributes. No fused multiply-add: the
// build pins -ffp-contract=off, which holds inside these functions too.
#undef HWY_TARGET_INCLUDE
// foreach_target.h includes the file named here once more for each extra target, so the path must
// follow this file if it is moved or renamed.
#define HWY_TARGET_INCLUDE "render/light_kernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "render/light_kernels.h"
#include "render/lighting.h"

#include <cmath>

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

// The power of each of the first `lanes` values in place, as the scalar terms
// take it: `when` says which values are raised.
template <typename When> HWY_INLINE VD powLanes(VD v, double e, size_t lanes, When when) {
  const D d;
  // hn::Store and hn::Load need an address aligned to the vector size; 64 bytes is enough for 8
  // doubles.
  alignas(64) double a[kLanes];
  hn::Store(v, d, a);
  // The padding lanes stay unraised, since their results are thrown away: with 4 lanes and n = 5,
  // the second vector costs one pow instead of four.
  for (size_t k = 0; k < lanes; ++k)
    if (when(a[k])) a[k] = std::pow(a[k], e);
  return hn::Load(d, a);
}

// The highlight's condition, the same as in specularTerm: f == f fails just for a value that is
// not a number.
struct NotZeroNorNaN {
  bool operator()(double f) const { return f != 0.0 && f == f; }
};
// The diffuse factor is raised even when it is 0, as in diffuseTerm. Skipping 0 would change the
// result for a dullness of 0, where pow(0, 0) is 1.
struct Always {
  bool operator()(double) const { return true; }
};

// Works out the whole lighting of one vector of samples before going on to the next. It makes no
// random draws itself: they must already be in run.draw, in the order the scalar code would take
// them.
void lightKernel(const Texture *texture, LitRun &run) {
  const D d;
  const size_t n = static_cast<size_t>(run.n);
  const double ambient = texture->ambient;
  const double e = 1.0 / texture->roughness;
  const double metal = texture->metallicity, dullness = texture->dullness;
  const bool lit = texture->lights[0].state || texture->lights[1].state || texture->lights[2].state;
  const VD zero = hn::Zero(d), half = hn::Set(d, 0.5);
  for (size_t i = 0; i < n; i += kLanes) {
    // The samples that count in this vector: for n = 10 and 4 lanes, 4, 4 and then 2. Loads and
    // stores still cover the whole vector.
    const size_t lanes = n - i < kLanes ? n - i : kLanes;
    const Vec3 q{hn::LoadU(d, run.qx + i), hn::LoadU(d, run.qy + i), hn::LoadU(d, run.qz + i)};
    const Vec3 normal{hn::LoadU(d, run.nx + i), hn::LoadU(d, run.ny + i), hn::LoadU(d, run.nz + i)};
    // The unlit surface colour, which every term below multiplies, so the light is gathered in sum
    // and run.r, run.g and run.b are overwritten at the end.
    const Colour c{hn::LoadU(d, run.r + i), hn::LoadU(d, run.g + i), hn::LoadU(d, run.b + i)};
    Colour sum{zero, zero, zero};
    if (ambient != 0.0) {
      const VD a = hn::Set(d, ambient);
      sum = {hn::Add(sum.r, hn::Mul(c.r, a)), hn::Add(sum.g, hn::Mul(c.g, a)),
             hn::Add(sum.b, hn::Mul(c.b, a))};
    }
    if (lit) {
      const Vec3 v = toward(q, EyePoint);
      for (int k = 0; k < 3; ++k) {
        const Light &light = texture->lights[k];
        if (!light.state) continue;
        const Vec3 lk = toward(q, light.location);
        const VD lr = hn::Set(d, light.color.r), lg = hn::Set(d, light.color.g),
                 lb = hn::Set(d, light.color.b);
        if (light.specular > 0.0) {
          const Vec3 hv{hn::Mul(hn::Add(lk.x, v.x), half), hn::Mul(hn::Add(lk.y, v.y), half),
                        hn::Mul(hn::Add(lk.z, v.z), half)};
          const VD hl = hn::Sqrt(dot(hv, hv));
          // The division runs in every lane, also where hl is 0 because light and eye lie in
          // opposite directions; the selection then drops that 0/0.
          VD f = hn::IfThenElse(hn::Eq(hl, zero), zero, hn::Div(dot(hv, normal), hl));
          if (e != 1.0) f = powLanes(f, e, lanes, NotZeroNorNaN{});
          // The range test must follow the power, which can give a value that is not a number for
          // a negative base. Anything outside 0..1 becomes 0, not the nearer limit.
          const VD g = hn::Mul(within(f, 0.0, 1.0, zero), hn::Set(d, light.specular));
          if (metal != 0.0) {
            const VD m = hn::Set(d, metal);
            // Moves the light's colour toward the surface colour by m: light 1, surface 0.2 and m
            // 0.25 give 1 - 0.8 * 0.25 = 0.8.
            sum.r = hn::Add(sum.r, hn::Mul(g, hn::Sub(lr, hn::Mul(hn::Sub(lr, c.r), m))));
            sum.g = hn::Add(sum.g, hn::Mul(g, hn::Sub(lg, hn::Mul(hn::Sub(lg, c.g), m))));
            sum.b = hn::Add(sum.b, hn::Mul(g, hn::Sub(lb, hn::Mul(hn::Sub(lb, c.b), m))));
          } else {
            sum.r = hn::Add(sum.r, hn::Mul(g, lr));
            sum.g = hn::Add(sum.g, hn::Mul(g, lg));
            sum.b = hn::Add(sum.b, hn::Mul(g, lb));
          }
        }
        if (light.diffuse > 0.0) {
          VD dd = dot(normal, lk);
          // Raised to 0.0005 before the power, since a negative base with a fractional exponent
          // has no real result.
          dd = hn::IfThenElse(hn::Lt(dd, zero), hn::Set(d, 0.0005), dd);
          if (dullness != 1.0) dd = powLanes(dd, dullness, lanes, Always{});
          VD ee = hn::Mul(hn::IfThenElse(hn::Ge(dd, zero), dd, zero), hn::Set(d, light.diffuse));
          if (light.randomness > 0.0)
            ee = hn::Sub(ee, hn::Mul(hn::LoadU(d, run.draw[k] + i), hn::Set(d, light.randomness)));
          // Colour times light first, then times ee, the order in which the scalar expression is
          // evaluated.
          sum.r = hn::Add(sum.r, hn::Mul(hn::Mul(c.r, lr), ee));
          sum.g = hn::Add(sum.g, hn::Mul(hn::Mul(c.g, lg), ee));
          sum.b = hn::Add(sum.b, hn::Mul(hn::Mul(c.b, lb), ee));
        }
      }
    }
    hn::StoreU(clampLanes(sum.r), d, run.r + i);
    hn::StoreU(clampLanes(sum.g), d, run.g + i);
    hn::StoreU(clampLanes(sum.b), d, run.b + i);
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
