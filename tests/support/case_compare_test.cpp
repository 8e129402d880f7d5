// The exported case-blind comparison of texts.

#include "qx32100.h"

#include <gtest/gtest.h>

namespace {

TEST(Strcmpi, LowersOnlyTheLettersAToZ) {
  struct Case {
    const char *a, *b;
    int32_t result;
  } cases[] = {
      {"Texture", "TEXTURE", 0},
      {"a", "b", -1},
      {"abc", "ab", 99},
      {"ab", "abc", -99},
      {"", "", 0},
      {"Z", "a", 'z' - 'a'},
      {"[", "a", '[' - 'a'}, // '[' follows 'Z' but is no letter
      {"@", "`", '@' - '`'},
      {"\xC9", "\xE9", -55 - (-23)}, // 8-bit characters count as signed and are not lowered
      {"\xE9", "a", -23 - 'a'},
  };
  for (const Case &c : cases) EXPECT_EQ(strcmpi(c.a, c.b), c.result) << c.a << " / " << c.b;
}

} // namespace
