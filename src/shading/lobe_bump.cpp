// The cosine-lobe relief: the height gradient of the two cosine lobes over
// the x-y plane.
#include "shading/bump_normal.h"
#include "shading/bump_shaders.h"
#include "shading/cosine_lobes.h"
#include "shading/shading_context.h"

namespace qx {

namespace {

constexpr double kLobeStep = 0.1; // height-gradient step
constexpr double kLobeBias = 0.7;
constexpr double kLobeGain = 0.8;

inline double lobeHeight(const Point3 &q) {
  const Lobes l = cosineLobes(q.x, q.y, kLobeBias, kLobeGain);
  return l.a + l.b;
}

} // namespace

void shadeLobeRelief(const BumpLayer &bump, SampleState &sample, ShadingContext &context) {
  addPerturbation(context.tile, sample.normal,
                  heightGradient(lobeHeight, sample.texturePoint, kLobeStep, bump.amplitude));
}

} // namespace qx
