// Colour maps: gradients over 0..1 defined by pins, stored as a variable table
// of spans between neighbouring pins.
#pragma once

#include "support/types.h"
#include "support/vartable.h"

#include <cstdint>

namespace qx {

using ColorMap = VarTable;

// One stretch between two neighbouring pins (10 doubles).
struct ColorSpan {
  double leftLocation;
  double rightLocation;
  Rgba leftColor;  // the left pin's right colour
  Rgba rightColor; // the right pin's left colour
};
static_assert(sizeof(ColorSpan) == 10 * sizeof(double));

// Pin kinds answered by colorMapEnumPin.
enum PinKind : int16_t {
  kPinNone = 0,   // no such pin
  kPinStart = 1,  // pin 0
  kPinEnd = 2,    // pin N
  kPinSmooth = 3, // interior pin with equal left and right colours
  kPinStep = 4,   // interior pin whose colours differ
};

// A map of one span from a to b; null when out of memory.
ColorMap *colorMapNew(const Rgba &a, const Rgba &b);
void colorMapFree(ColorMap *map);
void colorMapGetColor(const ColorMap *map, double t, Rgba *out);
// The operations below take the variable holding the map, since an insertion
// may move the table; a null map has no pins.
int16_t colorMapInsertPin(ColorMap **map, double location, const Rgba &left, const Rgba &right);
int16_t colorMapModifyPin(ColorMap **map, int16_t index, const double *location, const Rgba *left,
                          const Rgba *right);
// Any of the outputs may be null; for kind 0 none is written.
int16_t colorMapEnumPin(const ColorMap *map, int16_t index, double *location, Rgba *left,
                        Rgba *right);
int16_t colorMapClosestPin(const ColorMap *map, double location);
int16_t colorMapDeletePin(ColorMap **map, int16_t index);

// The library-wide preserve slot: one image of a map's whole block (header
// and every record slot), taken from any layer and laid back onto any map
// whose block has the same size.
void colorMapPreserve(const ColorMap *map);
// 0 when the slot is empty (or no map is given), else the byte size of the
// map's block; the image is copied back only when that size is the preserved
// one.
int32_t colorMapRestore(ColorMap *map);
// Byte size of the preserved image, 0 when the slot is empty.
int32_t colorMapPreservedSize();
// Empties the slot and releases its block (the library itself never does).
void colorMapDiscardPreserved();

} // namespace qx
