// The exports of texture cookies.

#include "persist/cookies.h"

#include "qx32100.h"

extern "C" {

// Plain hand-offs to the cookie code: a texture becomes a cookie, and a cookie becomes a texture
// or is applied through target, until QX_FreeTextureCookie gives it up.
QX_TextureCookie *QX_Texture2Cookie(QX_Texture *texture) {
  return qx::TextureToCookie(texture);
}

QX_Texture *QX_Cookie2Texture(QX_TextureCookie *cookie) {
  return qx::CookieToTexture(cookie);
}

void QX_FreeTextureCookie(QX_TextureCookie *cookie) {
  qx::FreeCookie(cookie);
}

int32_t QX_ApplyCookie(QX_TextureCookie *cookie, QX_Texture **target, int16_t kind) {
  return qx::ApplyCookie(cookie, target, kind);
}

} // extern "C"
