// A fixture that expects every pointer block and platform block taken during
// a test to be given back by its end, and turns the failure hook off.
// Allocations in the tests are small enough for the pool's first chunk.
#pragma once

#include "support/memory.h"

#include <gtest/gtest.h>

namespace qx {

class MemoryBalance : public ::testing::Test {
protected:
  void SetUp() override {
    // The pool's first chunk: growing the pool takes failure-hook requests of
    // its own, which would shift the request a test means to fail.
    FreePtr(QX_ALLOC_PTR(1));
    pointers_ = memoryStats().pointerCount;
    platformBlocks_ = platformBlockCount();
  }
  void TearDown() override {
    memFailAfter(0);
    EXPECT_EQ(memoryStats().pointerCount, pointers_) << "pointer blocks leaked";
    EXPECT_EQ(platformBlockCount(), platformBlocks_) << "platform blocks leaked";
  }
  // Whether everything taken since the start of the test has been released.
  bool balanced() const {
    return memoryStats().pointerCount == pointers_ && platformBlockCount() == platformBlocks_;
  }

private:
  int32_t pointers_ = 0;
  int32_t platformBlocks_ = 0;
};

} // namespace qx
