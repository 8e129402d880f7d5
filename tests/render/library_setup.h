// Starts the library once for the render tests that shade: the noise tables
// are built the first time a test program that includes this runs, and only
// when no one has built them yet.
#pragma once

#include "qx32100.h"
#include "shading/noise.h"

#include <gtest/gtest.h>

namespace qxtest {

class LibraryEnvironment : public testing::Environment {
public:
  void SetUp() override {
    if (!qx::hashTable() || !qx::rTable() || !qx::sineTable()) {
      ASSERT_EQ(QX_InitLibrary(), 0);
    }
  }
};

inline testing::Environment *const gLibraryEnvironment =
    testing::AddGlobalTestEnvironment(new LibraryEnvironment);

} // namespace qxtest
