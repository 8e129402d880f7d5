// Variable tables. Records beyond the count are always zero: a new table is
// cleared, growth copies into a cleared block, and every operation that drops
// records clears them.

#include "support/vartable.h"

#include "support/diag.h"
#include "support/memory.h"
#include "support/results.h"

#include <cstring>

namespace qx {
namespace {

// The records start right behind the 16-byte header, so table + 1 is the address of record 0.
unsigned char *records(VarTable *table) {
  return reinterpret_cast<unsigned char *>(table + 1);
}

// Bytes of a table of `capacity` records; -1 when that would not fit a block.
int64_t tableBytes(uint32_t recordSize, uint64_t capacity) {
  // The product is formed in 64 bits, so 70000 records of 70000 bytes count as 4900000016 bytes
  // with the header instead of wrapping in 32.
  uint64_t bytes = uint64_t{recordSize} * capacity + sizeof(VarTable);
  // Block sizes are int32_t, and the limit stays 64 bytes below the largest one.
  return bytes > INT32_MAX - 64 ? -1 : static_cast<int64_t>(bytes);
}

} // namespace

VarTable *VarTableNew(uint32_t recordSize, uint32_t capacity, uint32_t step) {
  int64_t bytes = tableBytes(recordSize, capacity);
  if (bytes < 0) return nullptr;
  // The cleared block is what makes the records beyond the count zero from the start.
  auto *table = static_cast<VarTable *>(QX_ALLOC_PTR_CLEAR(static_cast<int32_t>(bytes)));
  if (!table) return nullptr;
  *table = {recordSize, step ? step : 1, capacity, 0};
  // A step of 0 is stored as 1, because VarTableSetCount divides by it.
  return table;
}

int32_t VarTableFree(VarTable **table) {
  QX_ASSERT(*table != nullptr, "*ppTable");
  int32_t count = FreePtr(*table);
  *table = nullptr;
  // The caller's pointer is null by now, so it cannot be used for the freed block.
  return count;
}

int16_t VarTableSetCount(VarTable **variable, uint32_t n) {
  VarTable *table = *variable;
  QX_ASSERT(table != nullptr, "pTable");
  if (n > table->capacity) {
    uint64_t step = table->step;
    // Rounds n up to a whole number of steps: with step 4, n = 9 gives 4 * ((9 + 3) / 4) = 12.
    uint64_t capacity = step * ((uint64_t{n} + step - 1) / step);
    int64_t bytes = tableBytes(table->recordSize, capacity);
    if (bytes < 0) return kErrNoMemory;
    auto *grown = static_cast<VarTable *>(QX_ALLOC_PTR_CLEAR(static_cast<int32_t>(bytes)));
    if (!grown) return kErrNoMemory;
    // Copies the header and the used records only; the rest of the new block is already zero. The
    // old table is freed after this, so both failure returns above leave it and the caller's
    // pointer intact.
    std::memcpy(grown, table, sizeof(VarTable) + size_t{table->count} * table->recordSize);
    grown->capacity = static_cast<uint32_t>(capacity);
    grown->count = n;
    FreePtr(table);
    *variable = grown;
    return 0;
  }
  // Dropped records are cleared here because VarTableAppend hands out records within the capacity
  // without clearing them.
  if (n < table->count)
    std::memset(records(table) + size_t{n} * table->recordSize, 0,
                size_t{table->count - n} * table->recordSize);
  table->count = n;
  return 0;
}

// Returns the first of n new zeroed records, or null with the table unchanged. Growth can move the
// block, so earlier record pointers must not be kept across the call.
void *VarTableAppend(VarTable **variable, uint32_t n) {
  VarTable *table = *variable;
  QX_ASSERT(table != nullptr, "pTable");
  uint32_t c = table->count;
  if (uint64_t{c} + n > UINT32_MAX) return nullptr;
  if (c + n > table->capacity) {
    if (VarTableSetCount(variable, c + n) != 0) return nullptr;
  } else {
    table->count = c + n;
  }
  return records(*variable) + size_t{c} * (*variable)->recordSize;
}

void *VarTableInsert(VarTable **variable, uint32_t position, uint32_t n) {
  VarTable *table = *variable;
  QX_ASSERT(table != nullptr, "pTable");
  uint32_t count = table->count;
  if (position > count) return nullptr;
  if (position == count) return VarTableAppend(variable, n);
  if (!VarTableAppend(variable, n)) return nullptr;
  // The append may have replaced the block, so the table is read again before any address is
  // formed.
  table = *variable;
  size_t size = table->recordSize;
  unsigned char *at = records(table) + position * size;
  // With 3 records, position 1 and n = 2, records 1 and 2 move to 3 and 4, and then 1 and 2 are
  // cleared. The ranges can overlap, hence memmove.
  std::memmove(at + size_t{n} * size, at, (count - position) * size);
  std::memset(at, 0, size_t{n} * size);
  return at;
}

int16_t VarTableDelete(VarTable **variable, uint32_t first, uint32_t n) {
  VarTable *table = *variable;
  QX_ASSERT(table != nullptr, "pTable");
  // The sum is taken in 64 bits so that a huge n cannot wrap past the check. An n of 0 is refused
  // as well.
  if (n == 0 || uint64_t{first} + n > table->count) return kErrBadRange;
  size_t size = table->recordSize;
  unsigned char *base = records(table);
  std::memmove(base + first * size, base + (first + n) * size, (table->count - first - n) * size);
  // With 5 records, first = 1 and n = 2, records 3 and 4 move down to 1 and 2, and their old
  // places are zeroed. The capacity stays as it was.
  std::memset(base + (table->count - n) * size, 0, n * size);
  table->count -= n;
  return 0;
}

void *VarTableGet(VarTable *table, uint32_t i) {
  if (!table || i >= table->count) return nullptr;
  return records(table) + size_t{i} * table->recordSize;
}

uint32_t VarTableCount(const VarTable *table) {
  return table ? table->count : 0;
}

uint32_t VarTableRecordSize(const VarTable *table) {
  QX_ASSERT(table != nullptr, "pTable");
  return table->recordSize;
}

} // namespace qx
