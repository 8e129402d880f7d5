// Reading and writing a whole texture: the header, the version block and the
// texture body, each walked with a walk state of its own.

#include "persist/nxo.h"
#include "support/diag.h"

#include "qx32100.h"

#include <cstring>

namespace qx {
namespace {

constexpr int kHeaderBytes = 10;
constexpr int kMagicCompared = 7; // the eighth byte of the magic may be anything
constexpr uint16_t kVersionBlockOthers[2] = {0, 1};

// The list is what was read: the count names exactly its layers, up to the
// largest count the field holds; layers beyond that are released.
void settleLayerCount(Texture *texture) {
  int32_t n = 0;
  ColorLayer *last = nullptr;
  for (ColorLayer *layer = texture->layers; layer; layer = layer->next) {
    if (n == INT16_MAX) {
      Texture surplus{};
      surplus.layers = layer;
      ClearLayers(&surplus);
      last->next = nullptr;
      break;
    }
    last = layer;
    ++n;
  }
  texture->layerCount = static_cast<int16_t>(n);
}

} // namespace

int16_t nxoWriteTexture(Stream *stream, const Texture *texture) {
  if (!texture) return QX_ERR_NO_TEXTURE;
  TypeOps ops;
  unsigned char header[kHeaderBytes];
  std::memcpy(header, kNxoMagic, 8);
  header[8] = kNxoRevision;
  header[9] = kNxoByteOrderLittle;
  nxoInitTypeOps(&ops, 0, kNxoByteOrderLittle);
  int16_t result = nxoWriteRange(stream, &ops, header, kNxoHeaderRange);
  if (result != 0) return result;

  uint16_t block[3] = {kNxoSchemaVersion, kVersionBlockOthers[0], kVersionBlockOthers[1]};
  nxoInitTypeOps(&ops, kNxoRevision, kNxoByteOrderLittle);
  result = nxoWriteRange(stream, &ops, block, kNxoVersionRange);
  if (result != 0) return result;

  // The write walk only reads the record.
  nxoInitTypeOps(&ops, kNxoSchemaVersion, kNxoByteOrderLittle);
  return nxoWriteRange(stream, &ops, const_cast<Texture *>(texture), kNxoTextureBody);
}

int16_t nxoReadTexture(Stream *stream, Texture **out) {
  *out = nullptr;
  TypeOps ops;
  unsigned char header[kHeaderBytes] = {};
  nxoInitTypeOps(&ops, 0, kNxoByteOrderLittle);
  int16_t result = nxoReadRange(stream, &ops, header, kNxoHeaderRange);
  if (std::memcmp(header, kNxoMagic, kMagicCompared) != 0)
    result = kNxoBadMagic;
  else if (result == 0 && header[8] > kNxoRevision)
    result = kNxoBadRevision;

  const unsigned char revision = header[8];
  const unsigned char byteOrder = header[9];
  uint16_t block[3] = {};
  if (result == 0) {
    nxoInitTypeOps(&ops, revision, byteOrder);
    result = nxoReadRange(stream, &ops, block, kNxoVersionRange);
  }
  const uint16_t version = block[0];
  if (result == 0) nxoInitTypeOps(&ops, version, byteOrder);
  dprintf("Reading Version %d NXO file...\n", int{version});
  if (result != 0) return result;

  Texture *texture = AllocTexture();
  if (!texture) return QX_ERR_NO_MEMORY;
  ClearLayers(texture);
  *out = texture;
  result = nxoReadRange(stream, &ops, texture, kNxoTextureBody);
  settleLayerCount(texture);
  return result;
}

} // namespace qx
