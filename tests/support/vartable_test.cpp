// Variable tables: growth by steps, insertion and deletion, zero records past
// the count, and refusals.

#include "support/memory.h"
#include "support/vartable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace qx {
namespace {

struct Rec {
  char text[8];
};

// A zero record adds a null character, so the length of the result is the record count.
std::string contents(VarTable *t) {
  std::string s;
  for (uint32_t i = 0; i < VarTableCount(t); ++i) s += VarTableAt<Rec>(t, i)->text[0];
  return s;
}

// Bytes of record slot i, whether or not it is in use.
const Rec &slot(VarTable *t, uint32_t i) {
  // The records start directly behind the table header.
  return reinterpret_cast<const Rec *>(t + 1)[i];
}

bool isZero(const Rec &r) {
  for (char c : r.text)
    if (c) return false;
  return true;
}

// Starting with room for one record and growing by one keeps the capacity tight, so a later append
// has to allocate. The address of t is passed because growth may move the table.
VarTable *tableOf(const char *letters) {
  VarTable *t = VarTableNew(sizeof(Rec), 1, 1);
  for (const char *p = letters; *p; ++p) static_cast<Rec *>(VarTableAppend(&t, 1))->text[0] = *p;
  return t;
}

// Capacity goes from 1 to the next multiple of the step: 2 records need 4, and 5 records need 8.
// The pointer to the first record is not used after the second append, which may move the table.
// The expected string is given a length because it contains a null character.
TEST(VarTable, AppendGrowsByWholeSteps) {
  VarTable *t = VarTableNew(sizeof(Rec), 1, 4);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(VarTableRecordSize(t), sizeof(Rec));
  auto *first = static_cast<Rec *>(VarTableAppend(&t, 1));
  first->text[0] = 'A';
  EXPECT_EQ(t->capacity, 1u);
  auto *second = static_cast<Rec *>(VarTableAppend(&t, 1));
  EXPECT_EQ(t->capacity, 4u);
  EXPECT_EQ(VarTableCount(t), 2u);
  EXPECT_TRUE(isZero(*second));
  EXPECT_EQ(contents(t), std::string("A\0", 2));
  VarTableAppend(&t, 3);
  EXPECT_EQ(t->capacity, 8u);
  VarTableFree(&t);
  EXPECT_EQ(t, nullptr);
}

// Records must be cleared when they are dropped, since raising the count later exposes the same
// slots. Record 1 must then read as zero and not as the old B.
TEST(VarTable, SetCountClearsDroppedRecordsAndKeepsCapacity) {
  VarTable *t = tableOf("ABC");
  uint32_t capacity = t->capacity;
  EXPECT_EQ(VarTableSetCount(&t, 0), 0);
  EXPECT_EQ(VarTableCount(t), 0u);
  EXPECT_EQ(t->capacity, capacity);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_TRUE(isZero(slot(t, i)));
  EXPECT_EQ(VarTableSetCount(&t, 2), 0);
  EXPECT_TRUE(isZero(*VarTableAt<Rec>(t, 1)));
  VarTableFree(&t);
}

// C moves down into slot 1 and its old slot 2 is cleared. A count of zero and ranges that reach
// past the two remaining records answer 10 and change nothing.
TEST(VarTable, DeleteMovesDownAndClearsTheTail) {
  VarTable *t = tableOf("ABC");
  EXPECT_EQ(VarTableDelete(&t, 1, 1), 0);
  EXPECT_EQ(contents(t), "AC");
  EXPECT_TRUE(isZero(slot(t, 2)));
  EXPECT_EQ(VarTableDelete(&t, 0, 0), 10);
  EXPECT_EQ(VarTableDelete(&t, 1, 2), 10);
  EXPECT_EQ(VarTableDelete(&t, 2, 1), 10);
  EXPECT_EQ(contents(t), "AC");
  VarTableFree(&t);
}

// The letters go through xyAB and xyABz to xymABz. Records are looked up again after each
// insertion because growth may move the table.
TEST(VarTable, InsertOpensZeroRecords) {
  VarTable *t = tableOf("AB");
  auto *at = static_cast<Rec *>(VarTableInsert(&t, 0, 2));
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(at, VarTableAt<Rec>(t, 0));
  EXPECT_EQ(VarTableCount(t), 4u);
  EXPECT_TRUE(isZero(*VarTableAt<Rec>(t, 0)));
  EXPECT_TRUE(isZero(*VarTableAt<Rec>(t, 1)));
  EXPECT_EQ(VarTableAt<Rec>(t, 2)->text[0], 'A');
  EXPECT_EQ(VarTableAt<Rec>(t, 3)->text[0], 'B');
  VarTableAt<Rec>(t, 0)->text[0] = 'x';
  VarTableAt<Rec>(t, 1)->text[0] = 'y';
  static_cast<Rec *>(VarTableInsert(&t, 4, 1))->text[0] = 'z'; // at the count: append
  static_cast<Rec *>(VarTableInsert(&t, 2, 1))->text[0] = 'm';
  EXPECT_EQ(contents(t), "xymABz");
  VarTableFree(&t);
}

// Count and Get treat a null table as an empty one, while the calls that change a table end the
// program on null.
TEST(VarTable, GetAndCountOutsideTheTable) {
  VarTable *t = tableOf("AB");
  EXPECT_EQ(VarTableGet(t, 2), nullptr);
  EXPECT_NE(VarTableGet(t, 1), nullptr);
  EXPECT_EQ(VarTableCount(nullptr), 0u);
  EXPECT_EQ(VarTableGet(nullptr, 0), nullptr);
  EXPECT_EQ(VarTableInsert(&t, 3, 1), nullptr); // above the count: refused
  EXPECT_EQ(contents(t), "AB");
  VarTableFree(&t);
}

// The table is full, so each call needs memory and the hook is armed before each. Calls that
// answer an address give null, and SetCount gives 8.
TEST(VarTable, FailedGrowthLeavesTableAndVariable) {
  VarTable *t = tableOf("ABC");
  VarTable *before = t;
  uint32_t capacity = t->capacity;
  memFailAfter(1);
  EXPECT_EQ(VarTableAppend(&t, 1), nullptr);
  memFailAfter(1);
  EXPECT_EQ(VarTableInsert(&t, 0, 1), nullptr);
  memFailAfter(1);
  EXPECT_EQ(VarTableSetCount(&t, 10), 8);
  memFailAfter(1);
  EXPECT_EQ(VarTableNew(sizeof(Rec), 4, 1), nullptr);
  memFailAfter(0);
  EXPECT_EQ(t, before);
  EXPECT_EQ(t->capacity, capacity);
  EXPECT_EQ(contents(t), "ABC");
  // Sizes that would not fit one block are refused the same way.
  EXPECT_EQ(VarTableSetCount(&t, 0x40000000u), 8);
  // 0x10000 records of 0x10000 bytes are 2^32 bytes, which would wrap to 0 in 32 bits.
  EXPECT_EQ(VarTableNew(0x10000, 0x10000, 1), nullptr);
  VarTableFree(&t);
}

// Growth swaps blocks along the way, so an old block left behind would raise the final count.
TEST(VarTable, ReleasingEveryTableRestoresThePointerCount) {
  int32_t start = memoryStats().pointerCount;
  VarTable *t = tableOf("ABCDEFGHIJ");
  VarTableDelete(&t, 2, 5);
  VarTableInsert(&t, 1, 7);
  VarTableFree(&t);
  EXPECT_EQ(memoryStats().pointerCount, start);
}

TEST(VarTableDeath, NullTableEndsTheProgram) {
  VarTable *none = nullptr;
  EXPECT_EXIT(VarTableAppend(&none, 1), ::testing::ExitedWithCode(255),
              "assert\\(pTable\\) failed!");
  EXPECT_EXIT(VarTableDelete(&none, 0, 1), ::testing::ExitedWithCode(255),
              "assert\\(pTable\\) failed!");
  EXPECT_EXIT(VarTableFree(&none), ::testing::ExitedWithCode(255),
              "assert\\(\\*ppTable\\) failed!");
}

} // namespace
} // namespace qx
