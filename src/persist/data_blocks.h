// Data blocks: a texture with its trailing elements in memory that the host
// owns.
#pragma once

#include "frame/texture.h"

#include "qx32100.h"

#include <cstdint>

namespace qx {

// The bytes a data block of the texture and the count elements takes; 0 when
// it cannot be measured (memory runs out or the texture cannot be written).
int32_t DataBlockSize(Texture *texture, int16_t count, const QX_TrailingElement *elements);
// Writes the block and sets *size to its size when *size bytes hold it.
// Answers what writing the stream or the elements answers (0 when all went
// well); 8 when memory runs out.
int16_t TextureToDataBlock(Texture *texture, void *block, int32_t *size, int16_t count,
                           const QX_TrailingElement *elements);
// The texture in the block of size bytes, reading count trailing elements
// when they fit after it; null when the block holds none.
Texture *DataBlockToTexture(const void *block, int32_t size, int16_t count,
                            QX_TrailingElement *elements);

} // namespace qx
