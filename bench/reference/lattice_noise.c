/* The lattice noise written the way a careful C programmer writes it: one
   truncation per axis, the hash lookups that corners share done once, the
   eight corner values summed in order, no calls. */
#include "lattice_noise.h"

/* Hashes the eight corners of the lattice cell around a point to four reals each, blends the
   corners' linear values with cubic weights and clamps the result to 0..1. referenceTurbulence
   sums five such values, doubling the frequency and halving the weight each time. Nothing is kept
   between calls; the tables are only read. */
double referenceNoise(const int16_t *hash, const double *r, double x, double y, double z) {
  /* The shift makes truncation act as floor for coordinates from -10000 up: x = -0.25 gives
     9999.75, so ix is 9999 and fx 0.75. */
  const double X = x + 10000.0, Y = y + 10000.0, Z = z + 10000.0;
  const int32_t ix = (int32_t)X, iy = (int32_t)Y, iz = (int32_t)Z;
  const double fx = X - ix, fy = Y - iy, fz = Z - iz;
  const int32_t x0 = ix & 4095, y0 = iy & 4095, z0 = iz & 4095;
  const int32_t x1 = (x0 + 1) & 4095, y1 = (y0 + 1) & 4095, z1 = (z0 + 1) & 4095;

  /* Needs hash entries in 0..4095, so that the XOR with another 12-bit number stays inside the
     table. */
  const int32_t h0 = hash[x0], h1 = hash[x1];
  const int32_t h00 = hash[h0 ^ y0], h01 = hash[h0 ^ y1];
  const int32_t h10 = hash[h1 ^ y0], h11 = hash[h1 ^ y1];
  /* The mask leaves an offset of at most 255, so the four reals read end at index 258 of the 267. */
  const double *r000 = r + (hash[h00 ^ z0] & 255), *r001 = r + (hash[h00 ^ z1] & 255);
  const double *r010 = r + (hash[h01 ^ z0] & 255), *r011 = r + (hash[h01 ^ z1] & 255);
  const double *r100 = r + (hash[h10 ^ z0] & 255), *r101 = r + (hash[h10 ^ z1] & 255);
  const double *r110 = r + (hash[h11 ^ z0] & 255), *r111 = r + (hash[h11 ^ z1] & 255);

  const double sx = fx * fx * (3.0 - 2.0 * fx), tx = 1.0 - sx;
  const double sy = fy * fy * (3.0 - 2.0 * fy), ty = 1.0 - sy;
  const double sz = fz * fz * (3.0 - 2.0 * fz), tz = 1.0 - sz;
  const double w00 = tx * ty, w01 = tx * sy, w10 = sx * ty, w11 = sx * sy;
  const double gx = fx - 1.0, gy = fy - 1.0, gz = fz - 1.0;

  double sum = 0.0;
  sum += w00 * tz * (0.5 * r000[0] + fx * r000[1] + fy * r000[2] + fz * r000[3]);
  sum += w00 * sz * (0.5 * r001[0] + fx * r001[1] + fy * r001[2] + gz * r001[3]);
  sum += w01 * tz * (0.5 * r010[0] + fx * r010[1] + gy * r010[2] + fz * r010[3]);
  sum += w01 * sz * (0.5 * r011[0] + fx * r011[1] + gy * r011[2] + gz * r011[3]);
  sum += w10 * tz * (0.5 * r100[0] + gx * r100[1] + fy * r100[2] + fz * r100[3]);
  sum += w10 * sz * (0.5 * r101[0] + gx * r101[1] + fy * r101[2] + gz * r101[3]);
  sum += w11 * tz * (0.5 * r110[0] + gx * r110[1] + gy * r110[2] + fz * r110[3]);
  sum += w11 * sz * (0.5 * r111[0] + gx * r111[1] + gy * r111[2] + gz * r111[3]);
  const double v = sum + 0.5;
  return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}

/* Octave k at x * 2^k: the same coordinates as x / 2^-k, exactly. */
double referenceTurbulence(const int16_t *hash, const double *r, double x, double y, double z) {
  /* The weights 1 to 0.0625 add up to 1.9375, the largest result possible. */
  double sum = 0.0, s = 1.0, m = 1.0;
  for (int k = 0; k < 5; ++k, s *= 0.5, m *= 2.0)
    sum += s * referenceNoise(hash, r, x * m, y * m, z * m);
  return sum;
}
