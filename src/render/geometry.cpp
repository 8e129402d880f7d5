// Surface geometry: which pixels belong to the surface, and how the bevel,
// rounded edge, side walls or frame tilt the normal and lower the point.

#include "render/lighting.h"

#include <algorithm>
#include <cmath>

namespace qx {
namespace {

// The pixel and the picture geometry in plain ints, so that differences of
// 16-bit fields cannot wrap.
struct Frame {
  int x, y, w, h;               // column, row, width, height
  int left, top, right, bottom; // inner rectangle
  int size;                     // bevel width in pixels
};

Frame frameOf(const SampleState &s) {
  return {s.column,       s.row,          s.width,        s.height,   s.bevelRect[0],
          s.bevelRect[1], s.bevelRect[2], s.bevelRect[3], s.bevelSize};
}

// The four outer bands slope down toward the outer edge; in a corner only
// the face of the nearer edge remains, ties going to the top or bottom face.
void bevel(SampleState &s, const Frame &f) {
  Point3 &n = s.normal;
  int d = 0;
  bool right = f.x > f.right, left = !right && f.x < f.left;
  bool bottom = f.y > f.bottom, top = !bottom && f.y < f.top;
  if (right) {
    n.x = 0.3;
    d = f.x - f.right;
  } else if (left) {
    n.x = -0.3;
    d = f.left - f.x;
  }
  if (bottom) {
    n.y = 0.3;
    d = std::max(d, f.y - f.bottom);
  } else if (top) {
    n.y = -0.3;
    d = std::max(d, f.top - f.y);
  }
  s.shadingPoint.z -= d * 0.3 * s.stepX;
  if (!(left || right) || !(top || bottom)) return;
  int across = left ? f.x : f.w - f.x; // distance to the left or right edge
  int down = top ? f.y : f.h - f.y;    // distance to the top or bottom edge
  if (across >= down)
    n.x = 0.0;
  else
    n.y = 0.0;
}

// The bands curve down; the corners are quarter circles of the bevel's
// radius around the inner rectangle's corners.
bool rounded(SampleState &s, const Frame &f) {
  Point3 &n = s.normal;
  int d = 0, cx = 0, cy = 0;
  bool inX = false, inY = false;
  if (f.x > f.right) {
    n.x = static_cast<double>(f.x - f.right) / f.size;
    d = f.x - f.right;
    cx = f.right;
    inX = true;
  } else if (f.x < f.left) {
    n.x = -static_cast<double>(f.left - f.x) / f.size;
    d = f.left - f.x;
    cx = f.left;
    inX = true;
  }
  if (f.y > f.bottom) {
    n.y = static_cast<double>(f.y - f.bottom) / f.size;
    d = std::max(d, f.y - f.bottom);
    cy = f.bottom;
    inY = true;
  } else if (f.y < f.top) {
    n.y = -static_cast<double>(f.top - f.y) / f.size;
    d = std::max(d, f.top - f.y);
    cy = f.top;
    inY = true;
  }
  s.shadingPoint.z -= d * 0.3 * s.stepX;
  if (!inX || !inY) return true;
  double dx = f.x - cx, dy = f.y - cy;
  return !(std::sqrt(dx * dx + dy * dy) > f.size);
}

// Vertical walls along the left and top edges; the bottom-left and top-right
// ends are cut off diagonally.
bool sideWalls(SampleState &s, const Frame &f) {
  if (f.x >= f.left && f.y >= f.top) return true;
  Point3 &n = s.normal;
  int d = 0;
  bool right = f.x > f.right, left = !right && f.x < f.left;
  bool bottom = f.y > f.bottom, top = !bottom && f.y < f.top;
  if (right) {
    n.x = 1.0;
    d = f.x - f.right;
  } else if (left) {
    n.x = -1.0;
    n.z = 0.0;
    d = f.left - f.x;
  }
  if (bottom) {
    n.y = 1.0;
    d = std::max(d, f.y - f.bottom);
  } else if (top) {
    n.y = -1.0;
    n.z = 0.0;
    d = std::max(d, f.top - f.y);
  }
  s.shadingPoint.z -= d * s.stepX;
  if (left && top) {
    if (f.x >= f.y)
      n.x = 0.0;
    else
      n.y = 0.0;
  } else if (left && bottom) {
    if ((f.h - f.y) + f.x < f.size) return false;
    n.y = 0.0;
  } else if (right && top) {
    if ((f.w - f.x) + f.y < f.size) return false;
    n.x = 0.0;
  } else if (right && bottom) {
    n.x = n.y = 0.0;
  }
  return true;
}

// Only a border of the bevel's width remains, shaped as a ridge: its outer
// quarter slopes outward, its inner quarter inward; the inner area is not
// part of the surface.
bool frame(SampleState &s, const Frame &f) {
  int m = std::min({f.x, f.w - f.x, f.y, f.h - f.y});
  if (m >= f.size) return false;
  int q = static_cast<int>(std::lround(f.size * 0.25));
  if (m < q) {
    bevel(s, f);
  } else if (m > f.size - q) {
    bevel(s, f);
    s.normal.x = -s.normal.x;
    s.normal.y = -s.normal.y;
  }
  return true;
}

} // namespace

int16_t surfaceGeometry(SampleState &s, int16_t type) {
  if (geometryIsFlat(type)) { // every pixel, normal as it is
    normalize(&s.normal);
    return 1;
  }
  const Frame f = frameOf(s);
  bool inside = true;
  switch (type) {
  case kGeometryBevel:
    bevel(s, f);
    break;
  case kGeometryRounded:
    inside = rounded(s, f);
    break;
  case kGeometrySideWalls:
    inside = sideWalls(s, f);
    break;
  case kGeometryFrame:
    inside = frame(s, f);
    break;
  default:
    break;
  }
  normalize(&s.normal);
  return inside ? 1 : 0;
}

} // namespace qx
