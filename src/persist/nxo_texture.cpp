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
// largest count the field holds; layers beyond that are released. The layer
// table then comes in step with the list that the read linked up.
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
  SyncLayerTable(texture);
}

// The failure of the header: the magic, a short header or the revision.
// Only the first seven bytes of the magic are compared, and a short header
// is compared as far as it was read (the rest is zero).
void describeHeader(Stream *stream, ReadReport *report, int16_t result, const unsigned char *header,
                    int64_t start) {
  const int64_t position = streamTell(stream);
  const int64_t got = position > start ? position - start : 0;
  const char *source = reportSource(report);
  if (result == kErrShortRead) {
    restateFailure(report, result, position, "the %s ends inside its header", source);
  } else if (result == kNxoBadRevision) {
    restateFailure(report, result, position,
                   "header revision %u is not one the library reads (0 or 1)", unsigned{header[8]});
  } else if (got == 0) {
    restateFailure(report, result, position, "the %s is empty", source);
  } else if (got < kMagicCompared &&
             std::memcmp(header, kNxoMagic, static_cast<size_t>(got)) == 0) {
    restateFailure(report, result, position, "the %s ends after %lld bytes, inside its header",
                   source, static_cast<long long>(got));
  } else {
    char found[4 * kMagicCompared + 3];
    quoteBytes(header, static_cast<int32_t>(got < kMagicCompared ? got : kMagicCompared), found,
               sizeof found);
    restateFailure(report, result, position, "the %s begins with %s, not \"%.*s\"", source, found,
                   kMagicCompared, kNxoMagic);
  }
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

int16_t nxoReadTexture(Stream *stream, Texture **out, ReadReport *report) {
  *out = nullptr;
  const int64_t start = report ? streamTell(stream) : 0;
  TypeOps ops;
  unsigned char header[kHeaderBytes] = {};
  nxoInitTypeOps(&ops, 0, kNxoByteOrderLittle);
  ops.report = report;
  if (report) report->part = "header";
  int16_t result = nxoReadRange(stream, &ops, header, kNxoHeaderRange);
  if (std::memcmp(header, kNxoMagic, kMagicCompared) != 0)
    result = kNxoBadMagic;
  else if (result == 0 && header[8] > kNxoRevision)
    result = kNxoBadRevision;
  if (result != 0 && report) describeHeader(stream, report, result, header, start);

  const unsigned char revision = header[8];
  const unsigned char byteOrder = header[9];
  uint16_t block[3] = {};
  if (result == 0) {
    nxoInitTypeOps(&ops, revision, byteOrder);
    ops.report = report;
    if (report) report->part = "version block";
    result = nxoReadRange(stream, &ops, block, kNxoVersionRange);
    if (result == kErrShortRead)
      restateFailure(report, result, streamTell(stream), "the %s ends inside its version block",
                     reportSource(report));
  }
  const uint16_t version = block[0];
  if (result == 0) {
    nxoInitTypeOps(&ops, version, byteOrder);
    ops.report = report;
  }
  dprintf("Reading Version %d NXO file...\n", int{version});
  if (result != 0) return result;

  Texture *texture = AllocTexture();
  if (!texture)
    return noteFailure(report, kErrNoMemory, streamTell(stream), "no memory for the texture");
  ClearLayers(texture);
  *out = texture;
  if (report) report->part = "texture body";
  result = nxoReadRange(stream, &ops, texture, kNxoTextureBody);
  settleLayerCount(texture);
  if (result == 0 && report) report->offset = report->base + streamTell(stream);
  return result;
}

} // namespace qx
