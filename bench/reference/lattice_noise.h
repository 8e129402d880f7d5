/* A plain scalar C version of the library's lattice noise and its five-octave
   sum, over the library's own tables, as the yardstick the benchmarks hold
   the library's noise against. Same algorithm, same bits; valid for points
   whose shifted coordinates fit in 32 bits. */
#ifndef QX_BENCH_LATTICE_NOISE_H
#define QX_BENCH_LATTICE_NOISE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* hash: the 4096-entry permutation; r: the 267 reals. */
double referenceNoise(const int16_t *hash, const double *r, double x, double y, double z);
double referenceTurbulence(const int16_t *hash, const double *r, double x, double y, double z);

#ifdef __cplusplus
}
#endif

#endif
