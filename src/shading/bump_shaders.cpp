// The bump-shader dispatch: one line per bump kind.
#include "shading/bump_shaders.h"

#include "frame/kinds.h"

#include <iterator>

namespace qx {

namespace {

// The shader of each kind, kinds 0..11 in order.
constexpr BumpShader kBumpShaders[] = {
    nullptr,         // 0
    shadeWaves,      // 1
    shadeRipples,    // 2
    shadeWrinkles,   // 3
    shadeBumps,      // 4
    shadeDents,      // 5
    nullptr,         // 6: the lighting takes the normal from the picture
    nullptr,         // 7
    shadeCellRelief, // 8: cellular relief
    shadeLobeRelief, // 9: cosine-lobe relief
    nullptr,         // 10
    nullptr,         // 11
};
static_assert(std::size(kBumpShaders) == kBumpKindCount, "every bump kind has its line");

} // namespace

BumpShader bumpShader(int16_t kind) {
  if (kind < 0 || kind >= kBumpKindCount) return nullptr;
  return kBumpShaders[kind];
}

void shadeBump(const Texture *texture, SampleState &sample, ShadingContext &context) {
  if (BumpShader shade = bumpShader(texture->bump.kind)) shade(texture->bump, sample, context);
}

} // namespace qx
