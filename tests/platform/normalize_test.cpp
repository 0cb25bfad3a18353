/*
 * Converts short texts to UTF-8 with one kind of line end, and checks both the new text and the
 * line end reported for the source.
 */
#include "platform/text/normalize.h"

#include <gtest/gtest.h>

namespace ruvi {
namespace {

using namespace std::string_literals;

TEST(NormalizeText, ConvertsEncodingsAndLineEnds) {
  using enum LineEnd;
  const struct {
    std::string text;
    LineEnd target;
    bool withMark;
    std::string expected;
    // Mixed ends still report one kind, and a text without any reports the target.
    LineEnd found;
  } kCases[] = {
      {"a\r\nb\nc", Cr, false, "a\rb\rc", CrLf},  {"\xEF\xBB\xBFx", Cr, false, "x", Cr},
      {"\xFE\xFF\0A\0\r"s, Cr, false, "A\r", Cr}, {"\xFF\xFE\xFC\0\n\0"s, Cr, false, "ü\r", Lf},
      {"\n\xFC", CrLf, false, "\r\nü", Lf},       {"x\ry", CrLf, true, "\xEF\xBB\xBFx\r\ny", Cr},
      {"\r\n\r\n\r", Lf, false, "\n\n\n", CrLf},
  };
  // Taken by value, since the call rewrites the text in place.
  for (auto c : kCases) {
    LineEnd found = Detect;
    EXPECT_TRUE(txt_NormalizeText(c.text, c.target, found, TextEncoding::Detect, c.withMark));
    EXPECT_EQ(c.text, c.expected);
    EXPECT_EQ(found, c.found) << c.expected;
  }
}

}  // namespace
}  // namespace ruvi
