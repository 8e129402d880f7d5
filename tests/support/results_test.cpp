// The result codes: every code of the table has its header name and a
// message through the exports, and every other number is "unknown result".

#include "support/results.h"

#include "qx32100.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>

namespace qx {
namespace {

TEST(Results, EveryCodeHasItsHeaderNameAndALine) {
  std::set<std::string> names;
  for (const ResultInfo &info : kResults) {
    SCOPED_TRACE(info.code);
    EXPECT_STREQ(QXE_ResultName(info.code), info.name);
    EXPECT_STREQ(QXE_ResultMessage(info.code), info.message);
    const std::string name = info.name, message = info.message;
    EXPECT_TRUE(name.starts_with("QX_") || name.starts_with("QXE_")) << name;
    EXPECT_TRUE(names.insert(name).second) << name << " twice";
    ASSERT_FALSE(message.empty());
    EXPECT_TRUE(std::islower(static_cast<unsigned char>(message.front()))) << message;
    EXPECT_NE(message.back(), '.') << message;
    EXPECT_NE(message, kUnknownResult);
  }
  // A few macros as a host spells them.
  EXPECT_STREQ(QXE_ResultName(QX_OK), "QX_OK");
  EXPECT_STREQ(QXE_ResultName(QX_ERR_NO_MEMORY), "QX_ERR_NO_MEMORY");
  EXPECT_STREQ(QXE_ResultName(QXE_ERR_CHECK_FAILED), "QXE_ERR_CHECK_FAILED");
  EXPECT_STREQ(QXE_ResultMessage(QX_ERR_NO_MEMORY), "out of memory");
}

TEST(Results, EveryOtherNumberIsUnknown) {
  int known = 0;
  for (int32_t code = INT16_MIN; code <= INT16_MAX; ++code) {
    const auto c = static_cast<int16_t>(code);
    const bool inTable = findResult(c) != nullptr;
    known += inTable;
    if (inTable) continue;
    // Compared by content: the answer is one constant text.
    ASSERT_STREQ(QXE_ResultName(c), "unknown result") << code;
    ASSERT_STREQ(QXE_ResultMessage(c), "unknown result") << code;
  }
  EXPECT_EQ(known, static_cast<int>(std::size(kResults)));
  for (int16_t neighbour : {1, -1, 4, 9, 2853, 2562, 2559, -998, -1000})
    EXPECT_STREQ(QXE_ResultName(neighbour), "unknown result") << neighbour;
}

} // namespace
} // namespace qx
