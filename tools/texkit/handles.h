// Owning pointers for what the library hands out: textures and pixel maps are
// freed through their exports when the pointer goes.
#pragma once

#include "qx32100.h"

#include <memory>

namespace qxtex {

// Forgets the host's channel sources of a texture (channel_sources.h).
void releaseChannelSources(QX_Texture *texture) noexcept;

struct TextureFree {
  void operator()(QX_Texture *texture) const noexcept {
    releaseChannelSources(texture);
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
