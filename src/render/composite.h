// Compositing of a layer colour into the working colour of a sample by the
// layer's transfer mode and opacity, and the colour conversions of the hue
// mode.
#pragma once

#include "frame/kinds.h"
#include "support/types.h"

#include <cstdint>

namespace qx {

// The transfer modes (TransferMode) are in frame/kinds.h.

// Channels above 1 become 1 first, then channels below 0 become 0.
inline double clampChannel(double c) {
  if (c > 1.0) c = 1.0;
  if (c < 0.0) c = 0.0;
  return c;
}

// Turns D's hue by the value of S, keeping D's saturation and value.
void hueShift(const Rgba &s, Rgba *d);

// Applies the layer colour S to the working colour D by mode; S.a = 0 leaves D
// unchanged, S.a = 1 takes the mode's result as is, values between blend back
// toward the old colour. Modes other than 0..10 (negative ones too) leave D
// unchanged. Inline: the run's loops keep both colours in registers.
[[gnu::always_inline]] inline void compositeLayer(const Rgba &s, Rgba *d, int16_t mode) {
  if (s.a == 0.0) return;
  const Rgba o = *d;
  switch (mode) {
  case kTransferReplace:
    d->r = s.r;
    d->g = s.g;
    d->b = s.b;
    d->a = s.a;
    break;
  case kTransferBlend75:
  case kTransferBlend50:
  case kTransferBlend25: {
    const double f = mode == kTransferBlend75 ? 0.75 : mode == kTransferBlend50 ? 0.5 : 0.25;
    d->r = o.r + (s.r - o.r) * f;
    d->g = o.g + (s.g - o.g) * f;
    d->b = o.b + (s.b - o.b) * f;
    break;
  }
  case kTransferAdd:
    d->r = clampChannel(o.r + s.r);
    d->g = clampChannel(o.g + s.g);
    d->b = clampChannel(o.b + s.b);
    break;
  case kTransferSubtract:
    d->r = clampChannel(o.r - s.r);
    d->g = clampChannel(o.g - s.g);
    d->b = clampChannel(o.b - s.b);
    break;
  case kTransferAddGrey:
  case kTransferSubtractGrey: {
    double m = (s.b + s.g + s.r) * 0.3333333333333333;
    if (mode == kTransferSubtractGrey) m = -m;
    d->r = clampChannel(o.r + m);
    d->g = clampChannel(o.g + m);
    d->b = clampChannel(o.b + m);
    break;
  }
  case kTransferAddOffset:
    d->r = clampChannel(o.r + (s.r - 0.5));
    d->g = clampChannel(o.g + (s.g - 0.5));
    d->b = clampChannel(o.b + (s.b - 0.5));
    break;
  case kTransferHueShift: {
    // A copy of its own, so that S never has to live in memory.
    const Rgba layer = s;
    hueShift(layer, d);
  } break;
  case kTransferMultiply:
    d->r = o.r * s.r;
    d->g = o.g * s.g;
    d->b = o.b * s.b;
    break;
  default:
    return;
  }
  if (s.a == 1.0) return;
  const double keep = 1.0 - s.a;
  d->r = d->r + keep * (o.r - d->r);
  d->g = d->g + keep * (o.g - d->g);
  d->b = d->b + keep * (o.b - d->b);
}

// Hue (a full circle is 0..1), saturation and value of a colour, all 0..1
// for channels 0..1.
struct Hsv {
  double h, s, v;
};
Hsv rgbToHsv(double r, double g, double b);

// The colour of a hue, saturation and value in 0..1 (hue 1 is hue 0). A hue
// outside 0..1, or one that is not a number, names no sector of the circle:
// then nothing is written and false is answered.
bool hsvToRgb(double h, double s, double v, double *r, double *g, double *b);

} // namespace qx
