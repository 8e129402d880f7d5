// Applying part of one texture to another: lighting, the bump layer, one
// colour layer, colour maps or a list of attributes. The source texture is
// consumed by every transfer.
#pragma once

#include "frame/kinds.h"
#include "frame/texture.h"

#include <cstdint>

namespace qx {

// Element scopes of CopyElement: a layer index (0 and above) or kScopeBump,
// kScopeGlobal, kScopeLights (frame/kinds.h).

// Copies the element group at sourceScope of source over the group at
// targetScope of target. Answers 0; 19 when the scopes name different kinds
// of group or a layer index names no layer (nothing copied); 8 when a copy of
// the colour map or of a host-data table could not be made (the target then
// holds none in its place).
int16_t CopyElement(Texture *source, int16_t sourceScope, Texture *target, int16_t targetScope);

// Replaces the map in the variable by a new copy of it; the old map is left
// to its owner. Answers 0 (also for no map), or 8 with the variable unchanged.
int16_t DuplicateColorMap(ColorMap **variable);

// The transfer of kind 0..8 from *source to *target. Answers what the release
// of a texture answers (the pointer blocks still allocated); for any other
// kind nothing happens and the kind is answered. 7, with nothing changed,
// when a variable or the source texture is missing, when a kind other than 0
// has no target texture, or when both variables hold the same texture.
int32_t ApplyTextureElements(Texture **source, Texture **target, int16_t kind, int16_t count,
                             const int16_t *ids);

} // namespace qx
