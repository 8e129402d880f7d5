// Cookies: a texture's object stream in a RAM file that the library owns and
// the host keeps as an opaque pointer. A cookie is its RAM file.

#include "persist/cookies.h"

#include "frame/element_transfer.h"
#include "persist/nxo.h"

#include <cstring>

namespace qx {
namespace {

RamFile *ramFileOf(QX_TextureCookie *cookie) {
  return reinterpret_cast<RamFile *>(cookie);
}

} // namespace

Texture *CookieToTexture(QX_TextureCookie *cookie) {
  RamFile *ram = ramFileOf(cookie);
  if (!ramFileIsLive(ram)) return nullptr;
  Stream stream;
  if (streamOpen(&stream, ramFileName(ram), 0) != 0) return nullptr;
  streamSeek(&stream, 0, 0);
  Texture *texture = nullptr;
  nxoReadTexture(&stream, &texture);
  streamClose(&stream);
  return texture;
}

QX_TextureCookie *TextureToCookie(Texture *texture) {
  RamFile *ram = ramFileNew(0);
  if (!ram) return nullptr;
  Stream stream;
  streamOpen(&stream, ramFileName(ram), 1);
  const unsigned char end = 0;
  bool written = nxoWriteTexture(&stream, texture) == 0 && streamWrite(&stream, &end, 1) == 1;
  streamClose(&stream);
  if (!written) {
    ramFileFree(ram);
    return nullptr;
  }
  // The host holds the cookie's memory: no stale bytes after the data.
  std::memset(ram->data + ram->length, 0, static_cast<size_t>(ram->capacity - ram->length));
  return reinterpret_cast<QX_TextureCookie *>(ram);
}

void FreeCookie(QX_TextureCookie *cookie) {
  RamFile *ram = ramFileOf(cookie);
  if (ramFileIsLive(ram)) ramFileFree(ram);
}

// The texture read is consumed in every case: a transfer that does not take
// it (an unknown kind, a missing target) leaves it to be released here.
int32_t ApplyCookie(QX_TextureCookie *cookie, Texture **target, int16_t kind) {
  Texture *source = CookieToTexture(cookie);
  if (!source) return QX_ERR_NO_TEXTURE;
  Texture *read = source;
  int32_t result = ApplyTextureElements(&source, target, kind, 0, nullptr);
  if (source && !(target && *target == read)) FreeTexture(read);
  return result;
}

} // namespace qx
