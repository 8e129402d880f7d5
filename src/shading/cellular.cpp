// Kind 21: cellular patterns from the distances to the nearest feature
// points, chosen by the wash type.
#include <algorithm>
#include <cmath>

#include "shading/cell_noise.h"
#include "shading/shader_kit.h"

namespace qx {

namespace {

enum class CellMeasure { F1, F2, Edge };

// F1 and F2 stay squared distances; capping at 1 keeps every measure within 0..1.
inline double measure(const CellDistances &d, CellMeasure m) {
  switch (m) {
  case CellMeasure::F1:
    return std::min(d.f1, 1.0);
  case CellMeasure::F2:
    return std::min(d.f2, 1.0);
  case CellMeasure::Edge:
    break;
  }
  // The roots come before the subtraction because f1 and f2 are squared: 0.25 and 1 give 1 - 0.5 =
  // 0.5. The result is 0 where both points are equally near.
  return std::min(std::sqrt(d.f2) - std::sqrt(d.f1), 1.0);
}

// Octave i uses cache i at 2^i p and weighs by 2^-i.
double octaves(ShadingContext &context, const Point3 &p, CellMeasure m) {
  // Folding about 0.5 leaves each measure at most 0.5, so the sum stays within 0.5 + 0.25 + 0.125
  // = 0.875.
  double t = 0.0, f = 1.0;
  for (int i = 0; i < kCellSlots; ++i, f *= 2.0)
    t += std::fabs(0.5 - measure(cellNoise(context.cells, context.random, i, f * p.x, f * p.y,
                                           f * p.z, periodXYZ(context)),
                                 m)) /
         f;
  return t;
}

} // namespace

double cellularValue(ShadingContext &context, const ColorLayer &layer, const Point3 &p) {
  double t;
  switch (layer.washType) {
  case 0:
    t = measure(cellNoise(context.cells, context.random, 0, p.x, p.y, p.z, periodXYZ(context)),
                CellMeasure::F1);
    break;
  case 1:
    t = measure(cellNoise(context.cells, context.random, 0, p.x, p.y, p.z, periodXYZ(context)),
                CellMeasure::F2);
    break;
  case 2:
    t = measure(cellNoise(context.cells, context.random, 0, p.x, p.y, p.z, periodXYZ(context)),
                CellMeasure::Edge);
    break;
  case 3:
    t = octaves(context, p, CellMeasure::F1);
    break;
  case 4:
    t = octaves(context, p, CellMeasure::F2);
    break;
  case 5:
    t = octaves(context, p, CellMeasure::Edge);
    break;
  case 6: {
    // The nearest feature point's x: one value per cell.
    const double X =
        p.x +
        cellNoise(context.cells, context.random, 0, p.x, p.y, p.z, periodXYZ(context)).nearest.x;
    // Adding p.x turned the offset back into a position, whose fraction is the same wherever in
    // the cell the sample lies: 2.75 + 0.5 = 3.25 gives 0.25.
    t = X - std::floor(X);
    break;
  }
  default:
    // An unknown wash type searches no cells, so it draws nothing from the generator.
    t = 0.5;
    break;
  }
  return t;
}

void shadeCellular(SampleState &sample, ShadingContext &context, const ColorLayer &layer) {
  Point3 &p = sample.texturePoint;
  // Moves the sample's own texture point, since p is a reference; zero or negative turbulence
  // leaves it alone.
  if (layer.turbulence > 0.0) displace(p, layer.turbulence, periodXYZ(context));
  finishShade(sample, context, layer, cellularValue(context, layer, p));
}

} // namespace qx
