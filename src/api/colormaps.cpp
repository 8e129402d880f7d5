// The exported pin, colour-map and automatic-colour functions: each finds the
// colour layer by index and works on its map. A layer index that names no
// layer, or a layer left without a map, gives the operation's empty result and
// changes nothing.

#include "api/thread_context.h"
#include "colormap/colormap.h"
#include "frame/autocolor.h"
#include "frame/texture.h"

#include "qx32100.h"

namespace qx {
namespace {

// Colours cross this boundary by value: host colours become Rgba before a call and are turned back
// after it. A missing texture or layer comes out of findLayer as null, which each export tests
// before it touches a map. Edits pass the address of the layer's map pointer because an insertion
// may move the table, so a map pointer kept from before an edit may dangle.
static_assert(sizeof(QX_Rgba) == sizeof(Rgba));

ColorLayer *findLayer(QX_Texture *texture, int16_t index) {
  return texture ? GetLayer(texture, index) : nullptr;
}

Rgba fromHost(const QX_Rgba &c) {
  return {c.r, c.g, c.b, c.a};
}

QX_Rgba toHost(const Rgba &c) {
  return {c.r, c.g, c.b, c.a};
}

} // namespace
} // namespace qx

using qx::ColorLayer;
using qx::findLayer;
using qx::fromHost;
using qx::Rgba;
using qx::toHost;

extern "C" {

void QX_PreserveColorMap(QX_Texture *texture, int16_t layer) {
  if (ColorLayer *l = findLayer(texture, layer)) qx::colorMapPreserve(l->colorMap);
}

int32_t QX_RestoreColorMap(QX_Texture *texture, int16_t layer) {
  ColorLayer *l = findLayer(texture, layer);
  return l ? qx::colorMapRestore(l->colorMap) : 0;
}

// The result starts as all zeros, so a missing layer gives transparent black. The colour is
// written in either case and must not be null.
void QX_GetColorAt(QX_Texture *texture, int16_t layer, double t, QX_Rgba *colour) {
  Rgba c{0.0, 0.0, 0.0, 0.0};
  if (ColorLayer *l = findLayer(texture, layer)) qx::colorMapGetColor(l->colorMap, t, &c);
  *colour = toHost(c);
}

// Gives the new pin's index, or -1 when there is no layer, the location is outside the map or the
// table cannot grow. On a single span from 0 to 1, a pin at 0.25 leaves the spans 0 to 0.25 and
// 0.25 to 1 and gives 1.
int16_t QX_InsertPin(QX_Texture *texture, int16_t layer, double location, const QX_Rgba *left,
                     const QX_Rgba *right) {
  ColorLayer *l = findLayer(texture, layer);
  if (!l) return -1;
  return qx::colorMapInsertPin(&l->colorMap, location, fromHost(*left), fromHost(*right));
}

int16_t QX_ModifyPin(QX_Texture *texture, int16_t layer, int16_t pin, const double *location,
                     const QX_Rgba *left, const QX_Rgba *right) {
  ColorLayer *l = findLayer(texture, layer);
  if (!l) return -1;
  // A null colour leaves that side of the pin as it was: null is passed on below, and the zeroed
  // value is not read.
  Rgba newLeft = left ? fromHost(*left) : Rgba{};
  Rgba newRight = right ? fromHost(*right) : Rgba{};
  return qx::colorMapModifyPin(&l->colorMap, pin, location, left ? &newLeft : nullptr,
                               right ? &newRight : nullptr);
}

int16_t QX_EnumPins(QX_Texture *texture, int16_t layer, int16_t pin, double *location,
                    QX_Rgba *left, QX_Rgba *right) {
  ColorLayer *l = findLayer(texture, layer);
  if (!l) return qx::kPinNone;
  double at;
  Rgba pinLeft, pinRight;
  int16_t kind = qx::colorMapEnumPin(l->colorMap, pin, &at, &pinLeft, &pinRight);
  // Past the last pin the outputs stay untouched, so a host can count up from 0 until it gets
  // kPinNone.
  if (kind == qx::kPinNone) return kind;
  if (location) *location = at;
  if (left) *left = toHost(pinLeft);
  if (right) *right = toHost(pinRight);
  return kind;
}

int16_t QX_FindClosestPin(QX_Texture *texture, int16_t layer, double location) {
  ColorLayer *l = findLayer(texture, layer);
  return l ? qx::colorMapClosestPin(l->colorMap, location) : 0;
}

// Gives 1 when a pin was removed. The end pins cannot be deleted and give 0, as a missing layer
// does.
int16_t QX_DeletePin(QX_Texture *texture, int16_t layer, int16_t pin) {
  ColorLayer *l = findLayer(texture, layer);
  return l ? qx::colorMapDeletePin(&l->colorMap, pin) : 0;
}

int16_t QX_AutoColor(QX_Texture *texture, int16_t layer, const QX_Rgba *colour1,
                     const QX_Rgba *colour2, int16_t mode) {
  // The map is drawn from the calling thread's generator.
  ColorLayer *l = findLayer(texture, layer);
  if (!l) return 0;
  qx::autoColorLayer(*l, fromHost(*colour1), fromHost(*colour2), mode,
                     qx::callingThreadContext().random);
  return 0;
}

} // extern "C"
