// Fixture that fails a test which leaves handle or pointer blocks behind, and
// turns the allocation-failure hook off after every test.
#pragma once

#include "support/memory.h"

#include <gtest/gtest.h>

namespace qx {

class LeakCheck : public ::testing::Test {
protected:
  void SetUp() override { before_ = memoryStats(); }
  void TearDown() override {
    memFailAfter(0);
    MemoryStats after = memoryStats();
    EXPECT_EQ(after.handleCount, before_.handleCount) << "handle blocks leaked";
    EXPECT_EQ(after.pointerCount, before_.pointerCount) << "pointer blocks leaked";
  }

private:
  MemoryStats before_{};
};

} // namespace qx
