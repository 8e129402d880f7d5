// Compositing of a layer colour into the working colour of a sample by the
// layer's transfer mode and opacity, and the colour conversions of the hue
// mode.
#pragma once

#include "frame/kinds.h"
#include "support/types.h"

#include <cstdint>

namespace qx {

// The transfer modes (TransferMode) are in frame/kinds.h.

// Applies the layer colour S to the working colour D by mode; S.a = 0 leaves D
// unchanged, S.a = 1 takes the mode's result as is, values between blend back
// toward the old colour. Modes other than 0..10 (negative ones too) leave D
// unchanged.
void compositeLayer(const Rgba &s, Rgba *d, int16_t mode);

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
