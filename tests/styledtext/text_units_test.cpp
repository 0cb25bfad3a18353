#include "styledtext/util/text_units.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text/text.h"

namespace ruvi {
namespace {

TEST(SteTextUnits, EncodesEveryCodePointAsWellFormedUtf8) {
  char buffer[4];
  const struct {
    uint32_t code;
    std::string bytes;
  } cases[] = {{0x41, "A"},
               {0xE9, "\xC3\xA9"},
               {0x20AC, "\xE2\x82\xAC"},
               {0x1F600, "\xF0\x9F\x98\x80"},  // beyond U+FFFF: four bytes, not a truncated three
               {0xD800, "\xEF\xBF\xBD"},       // a lone surrogate becomes U+FFFD
               {0x110000, "\xEF\xBF\xBD"}};
  for (const auto& c : cases) {
    const int count = ste_EncodeUtf8(c.code, buffer, buffer + sizeof buffer);
    const std::string written(buffer, count);
    EXPECT_EQ(written, c.bytes) << std::hex << c.code;
    EXPECT_TRUE(txt_IsValidUtf8(written));
  }
  EXPECT_EQ(ste_EncodeUtf8(0x20AC, buffer, buffer + 2), 0);
}

TEST(SteTextUnits, ByteOrderMarksAndCharacterCopies) {
  uint16_t marked[] = {0xFEFF, 0x0041, 0x0042};
  ASSERT_EQ(ste_NormalizeUtf16(marked, 3, false), 2);
  EXPECT_EQ(marked[0], 0x4100);
  EXPECT_EQ(marked[2], 0);
  uint16_t plain[] = {0x0041};
  EXPECT_EQ(ste_NormalizeUtf16(plain, 1, false), 1);
  EXPECT_EQ(plain[0], 0x0041);
  uint16_t other[] = {0xFFFE, 0x0041};
  EXPECT_EQ(ste_NormalizeUtf16(other, 2, false), 1);
  EXPECT_EQ(other[0], 0x0041);

  char out[4] = {};
  EXPECT_EQ(ste_CopyChar("\xE2\x82\xAC", out, 3), 3);
  EXPECT_EQ(std::string(out, 3), "\xE2\x82\xAC");
  EXPECT_EQ(ste_CopyChar("ab\0c", out, 4), 2);
  EXPECT_EQ(ste_CopyChar("xyz", out, 1), 1);
  EXPECT_EQ(ste_CStringLength("four"), 4);
  EXPECT_EQ(ste_CStringLength(nullptr), 0);
}

}  // namespace
}  // namespace ruvi
