// Transfer modes and the colour conversions of the hue mode.

#include "render/composite.h"

#include <cmath>

namespace qx {

// Turns D's hue by the value of S, keeping D's saturation and value.
void hueShift(const Rgba &s, Rgba *d) {
  // S contributes only its value, so a black S turns nothing. A hue of 0.75 and a value of 0.5 sum
  // to 1.25, which wraps to 0.25. A grey D has saturation 0 and stays as it is.
  Hsv dh = rgbToHsv(d->r, d->g, d->b);
  Hsv sh = rgbToHsv(s.r, s.g, s.b);
  double h = dh.h + sh.v;
  if (h > 1.0) h = h - 1.0;
  hsvToRgb(h, dh.s, dh.v, &d->r, &d->g, &d->b);
}

Hsv rgbToHsv(double r, double g, double b) {
  double max = r > g ? r : g;
  if (b > max) max = b;
  double min = r < g ? r : g;
  if (b < min) min = b;
  Hsv out{0.0, 0.0, max};
  out.s = max != 0.0 ? (max - min) / max : 0.0;
  // Greys and black leave here with hue 0, before delta, which would be 0, divides anything.
  if (out.s == 0.0) return out;
  const double delta = max - min;
  const double rc = (max - r) / delta;
  const double gc = (max - g) / delta;
  const double bc = (max - b) / delta;
  double h;
  if (r == max)
    h = bc - gc;
  else if (g == max)
    h = 2.0 + rc - bc;
  else
    h = 4.0 + gc - rc;
  // The circle in 65535 units.
  h = h * 10922.5;
  // Only the red case goes negative, when blue exceeds green: (1, 0, 0.5) gives -0.5 sectors,
  // which wraps to hue 0.917.
  if (h < 0.0) h = h + 65535.0;
  out.h = h * 1.5259021896696422e-05;
  return out;
}

bool hsvToRgb(double h, double s, double v, double *r, double *g, double *b) {
  const double x = h * 360.0 * 0.016666666666666666; // six sectors
  const double fl = std::floor(x);
  // Written as a negation so that NaN fails too; the outputs are then left unwritten.
  if (!(fl >= 0.0 && fl <= 6.0)) return false;
  int sector = static_cast<int>(fl);
  if (sector == 6) sector = 0; // h = 1 is h = 0
  const double f = x - fl;
  const double p = (1.0 - s) * v;
  const double q = (1.0 - f * s) * v;
  const double t = (1.0 - (1.0 - f) * s) * v;
  // Hue 0.25 at full saturation and value gives x = 1.5, sector 1 and q = 0.5, hence (0.5, 1, 0).
  const double rgb[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
  *r = rgb[sector][0];
  *g = rgb[sector][1];
  *b = rgb[sector][2];
  return true;
}

} // namespace qx
