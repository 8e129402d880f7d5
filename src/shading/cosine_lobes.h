// Two cosine lobes over the x-y plane, shaped by bias and gain curves. Shared
// by a colour shader and a bump relief.
#pragma once

namespace qx {

struct Lobes {
  double a, b;
};

// With c = (pi/2) cos(x) cos(y): lobe A is gain(bias(s^2)) for
// s = cos(c + 0.9) cos(y), lobe B the same for s = cos(c - 0.9) cos(x); a lobe
// whose angle c +- 0.9 lies beyond +-pi/2 is 0. bias(q) = q^(ln b / ln 0.5);
// gain(q) is 0 below 0.001, 1 above 0.999, and between them (2q)^e / 2 below
// 0.5 and 1 - (2 - 2q)^e / 2 above, with e = ln(1 - g) / ln 0.5. Both lobes
// are 0 when b <= 0 or g >= 1 (or either is not a number), where the
// logarithms are undefined.
Lobes cosineLobes(double x, double y, double b, double g);

} // namespace qx
