/*
 * Draws repeatable numbers from a seed and uses them to move a texture's layers and bump.
 * applySeed asks seedOffset for an offset per place, which takes three steps from a SeedStream
 * started from the seed and the place's purpose, and shift adds it to the translation already set.
 * Settings must therefore come first, and a second call moves everything again.
 */
#include "seeds.h"

#include "channel_sources.h"

namespace qxtex {
namespace {

constexpr uint64_t kGolden = 0x9e3779b97f4a7c15;
constexpr int16_t kTranslate[3] = {QX_ATTR_TRANSLATE_X, QX_ATTR_TRANSLATE_Y, QX_ATTR_TRANSLATE_Z};
// Offsets are whole 64ths from -64000 to 64000.
constexpr uint64_t kSteps = 128001;
constexpr int64_t kHalfSteps = 64000;
constexpr double kStep = 1.0 / 64.0;

int16_t shift(QX_Texture *texture, int16_t scope, const std::array<double, 3> &offset) {
  for (int axis = 0; axis < 3; ++axis) {
    double value = 0;
    if (QX_GetAttr(texture, scope, 0, kTranslate[axis], &value) == 0) return QX_ERR_BAD_RANGE;
    value += offset[axis];
    if (QX_SetAttr(texture, scope, 0, kTranslate[axis], &value) == 0) return QX_ERR_BAD_RANGE;
  }
  return QX_OK;
}

} // namespace

uint64_t mixBits(uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
  z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
  return z ^ (z >> 31);
}

SeedStream::SeedStream(uint64_t seed, uint64_t purpose)
    : state_(mixBits(seed) ^ mixBits(purpose)) {}

uint64_t SeedStream::next() {
  state_ += kGolden;
  return mixBits(state_);
}

double SeedStream::unit() {
  return static_cast<double>(next() >> 11) * 0x1p-53;
}

// n must not be 0, as the remainder would be undefined.
uint64_t SeedStream::below(uint64_t n) {
  return next() % n;
}

std::array<double, 3> seedOffset(uint64_t seed, uint64_t purpose) {
  SeedStream stream(seed, purpose);
  std::array<double, 3> offset{};
  for (double &axis : offset) {
    // The upper 32 bits times kSteps stay below 2^49, so nothing overflows, and the shift scales
    // them to 0 to 128000. An upper half of 0 gives k = -64000, an offset of -1000.
    const auto k = static_cast<int64_t>(((stream.next() >> 32) * kSteps) >> 32) - kHalfSteps;
    axis = static_cast<double>(k) * kStep;
  }
  return offset;
}

int16_t applySeed(QX_Texture *texture, uint64_t seed) {
  if (seed == 0) return QX_OK;
  noteChannelSeed(texture, seed); // the channels' textures take it too
  const int16_t layers = QX_CountColorLayers(texture);
  for (int16_t i = 0; i < layers; ++i)
    if (int16_t result = shift(texture, i, seedOffset(seed, layerPurpose(i))); result != QX_OK)
      return result;
  return shift(texture, QX_SCOPE_BUMP, seedOffset(seed, kBumpPurpose));
}

} // namespace qxtex
