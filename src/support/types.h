// Plain value types shared by every subsystem.
#pragma once

namespace qx {

// A point or vector in world or layer space.
struct Point3 {
  double x, y, z;
};

// A colour: four doubles, nominally 0..1; a is opacity / pin transparency.
struct Rgba {
  double r, g, b, a;
};

// Opaque black: the preset of every layer colour and the colour of samples
// outside the surface.
inline constexpr Rgba ClearColor{0.0, 0.0, 0.0, 1.0};

} // namespace qx
