/*
 * Checks the conversions between code points, UTF-8 bytes and 16-bit units at their edges:
 * surrogates, byte-order marks, short buffers and null input. The functions return counts, which
 * the tests use to cut buffers to length before comparing them.
 */
#include "styledtext/util/text_units.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text/text.h"
#include "styledtext/records/font_record.h"
#include "styledtext/styles/style_hooks.h"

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
    // Built from the count, since a four-byte sequence fills the buffer and leaves no room for a
    // terminator.
    const std::string written(buffer, count);
    EXPECT_EQ(written, c.bytes) << std::hex << c.code;
    EXPECT_TRUE(txt_IsValidUtf8(written));
  }
  // Three bytes do not fit in two, so the answer is 0 and not a partial sequence.
  EXPECT_EQ(ste_EncodeUtf8(0x20AC, buffer, buffer + 2), 0);
}

TEST(SteTextUnits, ByteOrderMarksAndCharacterCopies) {
  uint16_t marked[] = {0xFEFF, 0x0041, 0x0042};
  // With this flag a leading 0xFEFF is dropped and the units after it are byte-swapped, 0x0041 to
  // 0x4100; 0xFFFE, below, is dropped without a swap.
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
  // The copy ends at the null byte, though four bytes are allowed.
  EXPECT_EQ(ste_CopyChar("ab\0c", out, 4), 2);
  EXPECT_EQ(ste_CopyChar("xyz", out, 1), 1);
  EXPECT_EQ(ste_CStringLength("four"), 4);
  EXPECT_EQ(ste_CStringLength(nullptr), 0);
}

TEST(SteTextUnits, SixteenBitTextKeepsEveryCharacter) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a é € and one beyond U+FFFF
  const SteFontRecord font;
  uint16_t units[8] = {};
  // Ten bytes become five units: one for each of the first three characters and a surrogate pair
  // for the last.
  const int64_t count = ste_DefaultToUnits(text.data(), units, font, static_cast<int64_t>(text.size()));
  ASSERT_EQ(count, 5);
  EXPECT_EQ(units[3], 0xD83D);
  EXPECT_EQ(units[4], 0xDE00);
  // With no output buffer the call only counts the bytes needed.
  EXPECT_EQ(ste_DefaultFromUnits(units, nullptr, font, count), static_cast<int64_t>(text.size()));
  std::string back(text.size(), '\0');
  ste_DefaultFromUnits(units, back.data(), font, count);
  EXPECT_EQ(back, text);
  // A lone surrogate becomes U+FFFD rather than ill-formed bytes.
  const uint16_t lone[] = {0xD800, 0x41};
  std::string repaired(8, '\0');
  repaired.resize(static_cast<size_t>(ste_DefaultFromUnits(lone, repaired.data(), font, 2)));
  EXPECT_EQ(repaired,
            "\xEF\xBF\xBD"
            "A");
  // Text that carries a byte-order mark is copied as units.
  const char marked[] = {'\xFF', '\xFE', 'A', 0};
  // Four bytes make two units, the mark being counted as one.
  EXPECT_EQ(ste_DefaultToUnits(marked, units, font, 4), 2);
}

}  // namespace
}  // namespace ruvi
