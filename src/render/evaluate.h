// Colour of one sample of a prepared texture: the colour layers from the
// bottom of the list to the top, each from its cache slot, its shader, its
// gradient wash or its picture, composited into the working colour, then the
// surface's outside test and its bump and lighting step.
//
// Per-sample work reads the texture and writes only the sample state and the
// shading context it is given (the texture's own state or a worker's copy of
// it; the calling thread's context or a worker's), the layer-cache slots of
// the pixel and the colour it answers. The one change a layer ever gets (a
// Solid Color layer becoming a gradient wash) is made by convertSolidLayers
// at the entry points, before their first sample.
#pragma once

#include "frame/kinds.h"
#include "frame/texture.h"
#include "shading/shading_context.h"
#include "support/types.h"

#include <cstdint>

namespace qx {

struct SampleMaps;

// Number of colour layers an evaluation runs: the layers of the preparation,
// never more than the work area's tables hold. 0 for an unprepared texture.
int16_t evaluatedLayers(const Texture *texture);

// Whether the view mode lets layer `index` take part in compositing.
bool layerInView(const Texture *texture, int16_t index);

// Whether layer `index` is read from a clean cache slot instead of shaded.
bool servedByCache(const RenderState *state, int16_t index);

// Restarts the geometry of a layer or of the lighting step from the sample's
// unit normal and z, and answers whether the pixel is inside the surface.
int16_t runGeometry(const Texture *texture, SampleState &s, const Point3 &unitNormal, double z);

// Whether an evaluation ends in the bump and lighting step: every layer is in
// view (or none is current) and a light is on.
bool lightingRuns(const Texture *texture);

// The colour of one sample, worked out in the sample state s (a copy of the
// texture's, set up for the same drawing, gives the same colour) and the
// shading context: `colour` supplies the working colour and receives the
// result. The texture must be prepared and its Solid Color layers converted
// (convertSolidLayers); a layer still of kind 1 paints opaque black, as the
// kinds without a shader do. When `maps` is given it receives what the
// material maps read of the sample; the bump of a surface that is not lit is
// then worked out in mapsContext, leaving the colour and its draws alone.
void evaluateSample(const Texture *texture, SampleState &s, ShadingContext &context,
                    const Point3 &point, const Point3 &normal, double u, double v, Rgba *colour,
                    SampleMaps *maps = nullptr, ShadingContext *mapsContext = nullptr);

// Composites the colour of layer `index` into the working colour d.
void evaluateLayer(const Texture *texture, SampleState &s, ShadingContext &context, int16_t index,
                   double u, double v, Rgba *d);

// Runs the procedural shader of a layer (kinds 2..8 and 15 and above) into
// the sample's layerColor, with the tiling passes when the layer blends
// (tileMode kTileBlend), over its period lattice when it tiles periodically
// (kTilePeriodic), and clamps r, g and b to 0..1.
void shadeProcedural(SampleState &s, ShadingContext &context, int16_t tileMode,
                     const LatticePeriod *period);

// Turns a Solid Color layer into the gradient wash of its foreground colour,
// for good: kind 9, wash type -1, pin 0 of its map the foreground colour.
void convertSolidColor(ColorLayer *layer);

// Converts, before the first sample of a drawing or of QX_GetTextureColor,
// every Solid Color layer that its evaluations would shade: those in view,
// composited, and not served by a clean cache slot.
void convertSolidLayers(Texture *texture);

// QX_GetTextureColor: converts the Solid Color layers, then evaluates the
// sample in the texture's own sample state. Without a work area there is
// nothing to evaluate and the colour stays.
void textureColor(Texture *texture, ShadingContext &context, const Point3 &point,
                  const Point3 &normal, double u, double v, Rgba *colour);

} // namespace qx
