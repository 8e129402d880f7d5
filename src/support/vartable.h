// Variable tables: growable arrays of fixed-size records in one pointer block,
// with a 16-byte header in front of the records.
#pragma once

#include <cstdint>

namespace qx {

struct VarTable {
  uint32_t recordSize; // bytes per record, fixed for the table's life
  uint32_t step;       // growth granule, at least 1
  uint32_t capacity;   // records that fit without growing
  uint32_t count;      // records in use
  // records follow: record i at 16 + i * recordSize
};
static_assert(sizeof(VarTable) == 16);

VarTable *VarTableNew(uint32_t recordSize, uint32_t capacity, uint32_t step);
int32_t VarTableFree(VarTable **table);
int16_t VarTableSetCount(VarTable **table, uint32_t n);
void *VarTableAppend(VarTable **table, uint32_t n);
void *VarTableInsert(VarTable **table, uint32_t position, uint32_t n);
int16_t VarTableDelete(VarTable **table, uint32_t first, uint32_t n);
void *VarTableGet(VarTable *table, uint32_t i);
uint32_t VarTableCount(const VarTable *table);
uint32_t VarTableRecordSize(const VarTable *table);

// Typed access to record i, for callers that know the record type.
template <typename T> T *VarTableAt(VarTable *table, uint32_t i) {
  return static_cast<T *>(VarTableGet(table, i));
}

} // namespace qx
