// Element transfer between textures.
//
// A group is a run of consecutive fields copied byte for byte. Pointers that
// the texture owns never end up shared: a copied colour map or host-data table
// is replaced by a copy of its own (or none when memory runs out), the
// target's former ones are released first, and a copied layer takes no handle
// of its source, since the source is released right after the transfer.

#include "frame/element_transfer.h"

#include "colormap/colormap.h"
#include "frame/attributes.h"
#include "frame/host_settings.h"
#include "qx32100.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

namespace qx {
namespace {

// One group of fields of the texture record: bytes [begin, end), and where in
// them the texture keeps host-data tables of its own.
struct FieldGroup {
  int16_t scope;
  size_t begin;
  size_t end;
  size_t tables[2];
  int tableCount;
};

// The lights and lighting run up to and including the transient value after
// them; the global settings run from geometryType up to textureOption.
constexpr FieldGroup kGroups[] = {
    {kScopeLights, offsetof(Texture, lights), offsetof(Texture, geometryType), {}, 0},
    {kScopeGlobal,
     offsetof(Texture, geometryType),
     offsetof(Texture, textureOption),
     {offsetof(Texture, hostTable)},
     1},
    {kScopeBump,
     offsetof(Texture, bump),
     offsetof(Texture, bump) + sizeof(BumpLayer),
     {offsetof(Texture, bump.hostTableA), offsetof(Texture, bump.hostTableB)},
     2},
};
static_assert(std::size(kGroups) == 3);

// The host-data tables of a colour layer.
constexpr size_t kLayerTables[] = {
    offsetof(ColorLayer, hostTableA),
    offsetof(ColorLayer, hostTableB),
    offsetof(ColorLayer, hostTableC),
    offsetof(ColorLayer, hostTableD),
};
static_assert(std::size(kLayerTables) == 4);

constexpr int kAttrBufferSize = 128; // holds any attribute value, texts included

VarTable *&tableField(void *record, size_t offset) {
  return *reinterpret_cast<VarTable **>(static_cast<std::byte *>(record) + offset);
}

void releaseTable(VarTable *&table) {
  if (table) VarTableFree(&table);
}

// A new table with the record size, count and step of the old one and a copy
// of its records; none when memory runs out.
VarTable *duplicateTable(const VarTable *old) {
  VarTable *copy = VarTableNew(old->recordSize, old->count, old->step);
  if (!copy) return nullptr;
  if (old->count > 0) {
    void *records = VarTableAppend(&copy, old->count);
    if (!records) {
      VarTableFree(&copy);
      return nullptr;
    }
    std::memcpy(records, old + 1, size_t{old->count} * old->recordSize);
  }
  return copy;
}

// After a byte copy the field holds the source's table: give it a copy.
int16_t ownTable(VarTable *&field) {
  if (!field) return 0;
  field = duplicateTable(field);
  return field ? 0 : QX_ERR_NO_MEMORY;
}

int16_t copyGroup(Texture *source, Texture *target, const FieldGroup &group) {
  for (int i = 0; i < group.tableCount; ++i) releaseTable(tableField(target, group.tables[i]));
  std::memcpy(reinterpret_cast<std::byte *>(target) + group.begin,
              reinterpret_cast<const std::byte *>(source) + group.begin, group.end - group.begin);
  int16_t status = 0;
  for (int i = 0; i < group.tableCount; ++i)
    if (ownTable(tableField(target, group.tables[i])) != 0) status = QX_ERR_NO_MEMORY;
  return status;
}

int16_t copyLayer(ColorLayer *from, ColorLayer *to) {
  ColorLayer *next = to->next;
  colorMapFree(to->colorMap);
  for (size_t offset : kLayerTables) releaseTable(tableField(to, offset));
  if (to->hostHandle != 0)
    QX_FREE_HANDLE(static_cast<Handle>(static_cast<uint16_t>(to->hostHandle)));
  std::memcpy(to, from, sizeof(ColorLayer));
  to->next = next;
  to->hostHandle = 0;
  int16_t status = 0;
  if (DuplicateColorMap(&to->colorMap) != 0) {
    to->colorMap = nullptr;
    status = QX_ERR_NO_MEMORY;
  }
  for (size_t offset : kLayerTables)
    if (ownTable(tableField(to, offset)) != 0) status = QX_ERR_NO_MEMORY;
  return status;
}

// The target layer's map is released and the source layer's map moves to it.
void moveColorMap(ColorLayer *from, ColorLayer *to) {
  if (!from || !to) return;
  colorMapFree(to->colorMap);
  to->colorMap = from->colorMap;
  from->colorMap = nullptr;
}

void copyAttributes(Texture *source, int16_t sourceScope, Texture *target, int16_t targetScope,
                    int16_t count, const int16_t *ids) {
  if (!ids) return;
  for (int16_t i = 0; i < count; ++i) {
    unsigned char buffer[kAttrBufferSize] = {};
    if (GetAttr(source, sourceScope, 0, ids[i], buffer) != 0)
      SetAttr(target, targetScope, 0, ids[i], buffer);
  }
}

} // namespace

int16_t DuplicateColorMap(ColorMap **variable) {
  if (!*variable) return 0;
  ColorMap *copy = duplicateTable(*variable);
  if (!copy) return QX_ERR_NO_MEMORY;
  *variable = copy;
  return 0;
}

int16_t CopyElement(Texture *source, int16_t sourceScope, Texture *target, int16_t targetScope) {
  if (sourceScope < 0 || targetScope < 0) {
    if (sourceScope != targetScope) return QX_ERR_SCOPE_MISMATCH;
    for (const FieldGroup &group : kGroups)
      if (group.scope == sourceScope)
        return source == target ? 0 : copyGroup(source, target, group);
    return QX_ERR_SCOPE_MISMATCH; // below -3: no group
  }
  ColorLayer *from = GetLayer(source, sourceScope);
  ColorLayer *to = GetLayer(target, targetScope);
  if (!from || !to) return QX_ERR_SCOPE_MISMATCH;
  return from == to ? 0 : copyLayer(from, to);
}

int32_t ApplyTextureElements(Texture **source, Texture **target, int16_t kind, int16_t count,
                             const int16_t *ids) {
  if (kind < 0 || kind > 8) return kind;
  if (!source || !target || !*source || *source == *target) return QX_ERR_NO_TEXTURE;
  Texture *s = *source;
  Texture *t = *target;
  if (kind == 0) {
    // The host's settings stay with the texture it holds in *target.
    if (t) moveHostSettings(t, s);
    int32_t remaining = FreeTexture(t);
    *target = s;
    return remaining;
  }
  if (!t) return QX_ERR_NO_TEXTURE;
  int16_t common = std::min(s->layerCount, t->layerCount);
  switch (kind) {
  case 1:
    CopyElement(s, s->currentLayerIndex, t, t->currentLayerIndex);
    break;
  case 2:
    if (s->currentLayerIndex >= 0 && t->currentLayerIndex >= 0)
      moveColorMap(GetLayer(s, s->currentLayerIndex), GetLayer(t, t->currentLayerIndex));
    break;
  case 3:
    copyAttributes(s, s->currentLayerIndex, t, t->currentLayerIndex, count, ids);
    break;
  case 4:
    CopyElement(s, kScopeLights, t, kScopeLights);
    break;
  case 5:
    for (int16_t i = 0; i < common; ++i) moveColorMap(GetLayer(s, i), GetLayer(t, i));
    break;
  case 6:
    for (int16_t scope = kScopeLights; scope < common; ++scope)
      copyAttributes(s, scope, t, scope, count, ids);
    break;
  case 7:
    t->roughness = s->roughness;
    t->dullness = s->dullness;
    t->metallicity = s->metallicity;
    t->lights[0].randomness = s->lights[0].randomness;
    break;
  case 8:
    CopyElement(s, kScopeBump, t, kScopeBump);
    break;
  }
  int32_t remaining = FreeTexture(s);
  *source = nullptr;
  return remaining;
}

} // namespace qx
