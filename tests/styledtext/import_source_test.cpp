/*
 * Feeds byte strings held in memory to an SteImportSource and checks that ReadChar serves UTF-8
 * whatever encoding the input is in. The first two tests build their input by hand or with utf16,
 * drain the source through readAll and compare the whole text. The last drives one source step by
 * step, since capturing and replaying depend on the order of the calls.
 */
#include "styledtext/filters/import_source.h"

#include <gtest/gtest.h>

namespace ruvi {
namespace {

// Every byte the source serves, read one at a time.
std::string readAll(std::string_view bytes) {
  SteImportSource source;
  EXPECT_EQ(source.AttachSource(nullptr, bytes, 0, -1, true), 0);
  std::string text;
  // The loop ends at any nonzero result, so a failure halfway shows up as text that is too short.
  uint8_t byte = 0;
  while (source.ReadChar(byte) == 0) text += static_cast<char>(byte);
  return text;
}

// Starts with the byte order mark; cases that need none cut it off with substr(2). U+65E5 becomes
// 65 E5 in big-endian order and E5 65 in little-endian.
std::string utf16(std::u16string_view units, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t unit : units) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

TEST(ImportSource, BringsEveryEncodingToUtf8) {
  const std::string accented = "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80";  // café 日本 😀
  const std::u16string units = u"caf\u00E9 \u65E5\u672C \U0001F600";
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"UTF-8 without a mark", accented, accented},
      {"UTF-8 with a mark", "\xEF\xBB\xBF" + accented, accented},
      {"UTF-16 little-endian", utf16(units, false), accented},
      {"UTF-16 big-endian", utf16(units, true), accented},
      {"UTF-16 little-endian without a mark", utf16(u"Latin \u65E5", false).substr(2), "Latin \xE6\x97\xA5"},
      {"UTF-16 big-endian without a mark", utf16(u"Latin \u65E5", true).substr(2), "Latin \xE6\x97\xA5"},
      {"the system's encoding", "caf\xE9 \x80", "caf\xC3\xA9 \xE2\x82\xAC"},
      {"NUL bytes become spaces", std::string("a\0b", 3), "a b"},
      {"UTF-16 keeps its zero bytes and turns NUL characters into spaces", utf16(std::u16string(u"A\0B", 3), false),
       "A B"},
  };
  for (const Case& c : cases) EXPECT_EQ(readAll(c.bytes), c.text) << c.name;
}

TEST(ImportSource, ReadsCharactersCutByABlockWhole) {
  // One byte short of a block, so E2 is the last byte of the first block while 82 AC open the
  // second.
  const std::string before(kSteImportBlockSize - 1, 'a');
  const std::string utf8 = before + "\xE2\x82\xAC" + "z";
  EXPECT_EQ(readAll(utf8), utf8);

  // A surrogate pair across the block boundary, and an odd byte there.
  std::u16string units(kSteImportBlockSize / 2 - 2, u'x');
  // The mark and the x's fill all but two bytes of the block: 2 + (size - 4). The high surrogate
  // takes those two, and the low one begins the next block.
  units += u"\U0001F600y";
  EXPECT_EQ(readAll(utf16(units, true)), std::string(kSteImportBlockSize / 2 - 2, 'x') + "\xF0\x9F\x98\x80y");

  // Not UTF-8 in the second block only: that block is read in the system's encoding.
  const std::string mixed = std::string(kSteImportBlockSize, 'b') + "\xE9";
  EXPECT_EQ(readAll(mixed), std::string(kSteImportBlockSize, 'b') + "\xC3\xA9");
}

TEST(ImportSource, ReplaysCapturedBytes) {
  const std::string bytes = "abcdef";
  SteImportSource source;
  source.AttachSource(nullptr, bytes, 0, -1, true);
  uint8_t byte = 0;
  // Read before the capture starts, so 'a' is not replayed.
  source.ReadChar(byte);
  source.StartCapture();
  source.ReadChar(byte);
  source.ReadChar(byte);
  // Peeking consumes nothing: 'd' still appears once in the rest.
  EXPECT_EQ(source.PeekChar(), 'd');
  source.ReplayBytes(std::nullopt);  // "bc" again
  EXPECT_FALSE(source.capturing());
  std::string rest;
  while (source.ReadChar(byte) == 0) rest += static_cast<char>(byte);
  EXPECT_EQ(rest, "bcdef");
  // The loop has already met the end; a further read reports it again and sets the byte to 0.
  EXPECT_EQ(source.ReadChar(byte), kSteEndOfSource);
  EXPECT_EQ(byte, 0);
}

}  // namespace
}  // namespace ruvi
