// Integrating the bump's slopes into the relief of the height map.
//
// The slopes are integrated in the frequency domain: on a torus (a tiling
// bump) the picture itself is transformed, otherwise its mirror image in
// both directions, whose periodic solution is the solution with free edges.
// The transforms are plain radix-2 ones, through Bluestein's chirp for the
// lengths that are not powers of two, each line on its own in a fixed order
// (the lines shared among threads), so the relief is the same at every
// thread count.

#include "render/relief.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <new>
#include <thread>

namespace qx {
namespace {

using Complex = std::complex<double>;

constexpr double kPi = 3.141592653589793;

// A discrete Fourier transform of one length, forward (e^{-2 pi i jk/n}).
class LineTransform {
public:
  explicit LineTransform(int32_t n) : n_(n) {
    size_ = 1;
    while (size_ < n) size_ *= 2;
    if (size_ == n) {
      makeTwiddles(size_);
      return;
    }
    // Bluestein: a convolution of length at least 2n - 1.
    size_ = 1;
    while (size_ < 2 * n - 1) size_ *= 2;
    makeTwiddles(size_);
    chirp_.resize(static_cast<size_t>(n));
    for (int64_t k = 0; k < n; ++k) {
      // k^2 mod 2n keeps the angle exact for long lines.
      const double angle = kPi * static_cast<double>((k * k) % (2 * int64_t{n})) / n;
      chirp_[static_cast<size_t>(k)] = Complex(std::cos(angle), -std::sin(angle));
    }
    kernel_.assign(static_cast<size_t>(size_), Complex(0.0, 0.0));
    kernel_[0] = std::conj(chirp_[0]);
    for (int32_t k = 1; k < n; ++k)
      kernel_[static_cast<size_t>(k)] = kernel_[static_cast<size_t>(size_ - k)] =
          std::conj(chirp_[static_cast<size_t>(k)]);
    radix2(kernel_.data(), false);
    work_.resize(static_cast<size_t>(size_));
  }

  // Transforms the n values of `line` in place.
  void forward(Complex *line) {
    if (chirp_.empty()) {
      radix2(line, false);
      return;
    }
    std::fill(work_.begin(), work_.end(), Complex(0.0, 0.0));
    for (int32_t k = 0; k < n_; ++k)
      work_[static_cast<size_t>(k)] = line[k] * chirp_[static_cast<size_t>(k)];
    radix2(work_.data(), false);
    for (int32_t k = 0; k < size_; ++k)
      work_[static_cast<size_t>(k)] *= kernel_[static_cast<size_t>(k)];
    radix2(work_.data(), true);
    const double scale = 1.0 / size_;
    for (int32_t k = 0; k < n_; ++k)
      line[k] = work_[static_cast<size_t>(k)] * chirp_[static_cast<size_t>(k)] * scale;
  }

private:
  void makeTwiddles(int32_t size) {
    twiddles_.resize(static_cast<size_t>(size / 2 > 0 ? size / 2 : 1));
    for (int32_t j = 0; j < size / 2; ++j) {
      const double angle = -2.0 * kPi * j / size;
      twiddles_[static_cast<size_t>(j)] = Complex(std::cos(angle), std::sin(angle));
    }
  }

  // The unscaled radix-2 transform of size_ values (inverse: conjugate
  // twiddles).
  void radix2(Complex *a, bool inverse) const {
    const int32_t n = size_;
    for (int32_t i = 1, j = 0; i < n; ++i) {
      int32_t bit = n >> 1;
      for (; j & bit; bit >>= 1) j ^= bit;
      j ^= bit;
      if (i < j) std::swap(a[i], a[j]);
    }
    for (int32_t length = 2; length <= n; length *= 2) {
      const int32_t half = length / 2, stride = n / length;
      for (int32_t start = 0; start < n; start += length)
        for (int32_t k = 0; k < half; ++k) {
          Complex w = twiddles_[static_cast<size_t>(k * stride)];
          if (inverse) w = std::conj(w);
          const Complex u = a[start + k], v = a[start + k + half] * w;
          a[start + k] = u + v;
          a[start + k + half] = u - v;
        }
    }
  }

  int32_t n_ = 0, size_ = 1;
  std::vector<Complex> twiddles_, chirp_, kernel_, work_;
};

// Runs work(first, end) over lines 0 .. lines - 1 split among up to
// `threads` threads, the calling thread among them. Every line is
// transformed alone, so the split changes no value.
template <typename Work> void forLines(int32_t lines, int32_t threads, const Work &work) {
  threads = std::max(1, std::min(threads, lines / 16));
  if (threads == 1) {
    work(0, lines);
    return;
  }
  std::vector<std::thread> pool;
  pool.reserve(static_cast<size_t>(threads - 1));
  const auto part = [&](int32_t i) { return static_cast<int32_t>(int64_t{lines} * i / threads); };
  try {
    for (int32_t i = 1; i < threads; ++i) pool.emplace_back(work, part(i), part(i + 1));
  } catch (...) {
    for (std::thread &t : pool) t.join();
    throw;
  }
  work(0, part(1));
  for (std::thread &t : pool) t.join();
}

// The forward transform of an nx x ny grid, rows of nx values.
void transform2d(std::vector<Complex> &grid, int32_t nx, int32_t ny, int32_t threads) {
  forLines(ny, threads, [&](int32_t first, int32_t end) {
    LineTransform rows(nx);
    for (int32_t y = first; y < end; ++y) rows.forward(grid.data() + int64_t{y} * nx);
  });
  forLines(nx, threads, [&](int32_t first, int32_t end) {
    LineTransform columns(ny);
    std::vector<Complex> column(static_cast<size_t>(ny));
    for (int32_t x = first; x < end; ++x) {
      for (int32_t y = 0; y < ny; ++y) column[static_cast<size_t>(y)] = grid[int64_t{y} * nx + x];
      columns.forward(column.data());
      for (int32_t y = 0; y < ny; ++y) grid[int64_t{y} * nx + x] = column[static_cast<size_t>(y)];
    }
  });
}

// The least-squares height of slopes (gx, gy), held as gx + i gy in `grid`,
// in its real part: at each frequency the height whose central differences
// come nearest to the slopes', a little regularised toward the compact
// Laplacian's solution so that the frequencies central differences cannot
// see stay at 0. The height's mean is 0.
void solvePoisson(std::vector<Complex> &grid, int32_t nx, int32_t ny, int32_t threads) {
  transform2d(grid, nx, ny, threads);
  std::vector<double> sinX(static_cast<size_t>(nx)), laplaceX(static_cast<size_t>(nx));
  std::vector<double> sinY(static_cast<size_t>(ny)), laplaceY(static_cast<size_t>(ny));
  // The weight of the compact Laplacian's fourth-order excess over the
  // central differences' own operator: 0 would be their least-squares
  // solution, which lets frequencies near the grid's limit (that central
  // differences hardly see) grow into ripples; 1 the compact Laplacian, which
  // damps the fine detail of cellular walls and pits. A tenth keeps
  // within a few hundredths of a degree of the former at the presets' scale.
  constexpr double lambda = 0.1;
  const auto fill = [&](int32_t n, std::vector<double> &sines, std::vector<double> &laplace) {
    for (int32_t k = 0; k < n; ++k) {
      const double w = 2.0 * kPi * k / n, sine = std::sin(w), half = std::sin(0.5 * w);
      sines[static_cast<size_t>(k)] = sine;
      laplace[static_cast<size_t>(k)] = sine * sine + lambda * 4.0 * half * half * half * half;
    }
  };
  fill(nx, sinX, laplaceX);
  fill(ny, sinY, laplaceY);
  const Complex i(0.0, 1.0);
  // Each frequency pairs with its opposite: the transforms of gx and gy come
  // from both.
  const auto height = [&](int32_t kx, int32_t ky, const Complex &z, const Complex &zOpposite) {
    const double d = laplaceX[static_cast<size_t>(kx)] + laplaceY[static_cast<size_t>(ky)];
    if (!(d > 1e-300)) return Complex(0.0, 0.0);
    const Complex gx = (z + std::conj(zOpposite)) * 0.5;
    const Complex gy = (z - std::conj(zOpposite)) * Complex(0.0, -0.5);
    return -i * (sinX[static_cast<size_t>(kx)] * gx + sinY[static_cast<size_t>(ky)] * gy) / d;
  };
  for (int32_t ky = 0; ky < ny; ++ky) {
    const int32_t oy = ky == 0 ? 0 : ny - ky;
    for (int32_t kx = 0; kx < nx; ++kx) {
      const int32_t ox = kx == 0 ? 0 : nx - kx;
      const int64_t at = int64_t{ky} * nx + kx, opposite = int64_t{oy} * nx + ox;
      if (opposite < at) continue;
      const Complex z = grid[static_cast<size_t>(at)], zo = grid[static_cast<size_t>(opposite)];
      grid[static_cast<size_t>(at)] = height(kx, ky, z, zo);
      if (opposite != at) grid[static_cast<size_t>(opposite)] = height(ox, oy, zo, z);
    }
  }
  // The inverse transform through the forward one: conj(F(conj(H))) / n.
  for (Complex &c : grid) c = std::conj(c);
  transform2d(grid, nx, ny, threads);
  const double scale = 1.0 / (static_cast<double>(nx) * ny);
  for (Complex &c : grid) c = Complex(c.real() * scale, 0.0);
}

// The slope of a surface whose normal is n, along one axis: -n.axis / n.z;
// 0 for a normal that does not face the viewer.
inline double slopeOf(double along, double z) {
  return z > 1e-9 ? -along / z : 0.0;
}

} // namespace

bool setUpRelief(ReliefField &field, int32_t width, int32_t height, bool periodic,
                 double strength) {
  try {
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    field.width = width;
    field.height = height;
    field.periodic = periodic;
    field.strength = strength;
    field.base.assign(n, 0.0);
    field.slopeX.assign(n, 0.0);
    field.slopeY.assign(n, 0.0);
    field.inside.assign(n, 0);
    // The integration's grid is claimed now, so that the drawing does not
    // run out of memory once it is done.
    field.grid.assign(periodic ? n : 4 * n, Complex(0.0, 0.0));
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}

void keepRelief(ReliefField &field, int32_t column, int32_t right, int32_t top, int32_t bottom,
                double base, const Point3 &normal, const Point3 &geometryNormal, int16_t inside) {
  double sx = 0.0, sy = 0.0;
  if (inside) {
    sx = slopeOf(normal.x, normal.z) - slopeOf(geometryNormal.x, geometryNormal.z);
    sy = slopeOf(normal.y, normal.z) - slopeOf(geometryNormal.y, geometryNormal.z);
    if (!std::isfinite(sx) || !std::isfinite(sy)) sx = sy = 0.0;
  }
  for (int32_t j = top; j < bottom; ++j)
    for (int32_t i = column; i < right; ++i) {
      const size_t at = static_cast<size_t>(j) * static_cast<size_t>(field.width) + i;
      field.base[at] = inside ? base : 0.0;
      field.slopeX[at] = sx;
      field.slopeY[at] = sy;
      field.inside[at] = inside ? 1 : 0;
    }
}

void integrateRelief(ReliefField &field, int32_t threads) {
  const int32_t w = field.width, h = field.height;
  const int32_t nx = field.periodic ? w : 2 * w, ny = field.periodic ? h : 2 * h;
  std::vector<Complex> &grid = field.grid;
  for (int32_t y = 0; y < ny; ++y) {
    // The mirror image: the slope across a mirror changes its sign.
    const bool flipY = y >= h;
    const int32_t sy = flipY ? 2 * h - 1 - y : y;
    for (int32_t x = 0; x < nx; ++x) {
      const bool flipX = x >= w;
      const int32_t sx = flipX ? 2 * w - 1 - x : x;
      const size_t from = static_cast<size_t>(sy) * static_cast<size_t>(w) + sx;
      const double gx = flipX ? -field.slopeX[from] : field.slopeX[from];
      const double gy = flipY ? -field.slopeY[from] : field.slopeY[from];
      grid[static_cast<size_t>(y) * static_cast<size_t>(nx) + x] = Complex(gx, gy);
    }
  }
  solvePoisson(grid, nx, ny, threads);
  double top = -HUGE_VAL;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const double r = grid[static_cast<size_t>(y) * static_cast<size_t>(nx) + x].real();
      if (field.inside[static_cast<size_t>(y) * static_cast<size_t>(w) + x] && r > top) top = r;
    }
  if (!(top > -HUGE_VAL)) return; // no surface
  const double scale = field.strength / w;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const size_t at = static_cast<size_t>(y) * static_cast<size_t>(w) + x;
      if (!field.inside[at]) continue;
      const double r = grid[static_cast<size_t>(y) * static_cast<size_t>(nx) + x].real();
      field.base[at] += (r - top) * scale;
    }
}

} // namespace qx
