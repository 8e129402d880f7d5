// The bump-shader dispatch: one line per bump kind.
#include "shading/bump_shaders.h"

#include <iterator>

namespace qx {

namespace {

constexpr BumpKind kBumpKinds[] = {
    {"None", nullptr},           // 0
    {"Waves", shadeWaves},       // 1
    {"Ripples", shadeRipples},   // 2
    {"Wrinkles", shadeWrinkles}, // 3
    {"Bumps", shadeBumps},       // 4
    {"Dents", shadeDents},       // 5
    {"Bump Map", nullptr},       // 6: the lighting takes the normal from the picture
    {"Unused", nullptr},         // 7
    {"Unused", shadeCellRelief}, // 8: cellular relief
    {"Unused", shadeLobeRelief}, // 9: cosine-lobe relief
    {"Unused", nullptr},         // 10
    {"Unused", nullptr},         // 11
};
static_assert(std::size(kBumpKinds) == kBumpKindCount, "every bump kind has its line");

} // namespace

const BumpKind *bumpKind(int16_t kind) {
  if (kind < 0 || kind >= kBumpKindCount) return nullptr;
  return &kBumpKinds[kind];
}

void shadeBump(const Texture *texture, SampleState &sample, ShadingContext &context) {
  const BumpKind *entry = bumpKind(texture->bump.kind);
  if (entry && entry->shade) entry->shade(texture->bump, sample, context);
}

} // namespace qx
