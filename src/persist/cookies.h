// Cookies: a texture's object stream in a RAM file that the library owns and
// the host keeps as an opaque pointer.
#pragma once

#include "frame/texture.h"

#include "qx32100.h"

#include <cstdint>

namespace qx {

// A new cookie of the texture; null when memory runs out or the texture
// cannot be written.
QX_TextureCookie *TextureToCookie(Texture *texture);
// The texture in the cookie, or null when the pointer names no live cookie
// or its stream yields none. The cookie stays as it was.
Texture *CookieToTexture(QX_TextureCookie *cookie);
// Releases a live cookie; any other pointer is left alone.
void FreeCookie(QX_TextureCookie *cookie);
// The transfer of kind from the cookie's texture to *target, as
// ApplyTextureElements does it; 7 (nothing applied) for a cookie that yields
// no texture.
int32_t ApplyCookie(QX_TextureCookie *cookie, Texture **target, int16_t kind);

} // namespace qx
