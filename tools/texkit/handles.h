// Owning pointers for what the library hands out: textures and pixel maps are
// freed through their exports when the pointer goes.
#pragma once

#include "qx32100.h"

#include <memory>

namespace qxtex {

struct TextureFree {
  void operator()(QX_Texture *texture) const noexcept {
    QX_RenderCleanup(texture);
    QX_FreeTexture(texture);
  }
};
using TexturePtr = std::unique_ptr<QX_Texture, TextureFree>;

struct PixMapFree {
  void operator()(QX_PixMap *map) const noexcept { QX_FreePixMap(map); }
};
using PixMapPtr = std::unique_ptr<QX_PixMap, PixMapFree>;

// A new texture with the library's defaults; throws when memory runs out.
TexturePtr newTexture();

} // namespace qxtex
