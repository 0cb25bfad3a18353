#include "platform/text/text.h"

#include <gtest/gtest.h>

#include "platform/text/encoding.h"

namespace ruvi {

TEST(Text, ValidatesAndRepairsUtf8) {
  for (const char* bad : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xEF\xBF\xBE", "\xE2\x82", "\x80"}) {
    EXPECT_FALSE(txt_IsValidUtf8(bad)) << bad;
  }
  EXPECT_TRUE(txt_IsValidUtf8("aé€😀"));
  EXPECT_EQ(txt_RepairUtf8("a\xE2\x82!"), "a\uFFFD\uFFFD!");
  EXPECT_EQ(txt_CountChars("aé€😀"), 4u);
  EXPECT_EQ(txt_Truncate("a€", 3), "a");
  EXPECT_TRUE(txt_EqualNoCase("ÉCOLE", "école"));
}

TEST(Text, ConvertsCodePages) {
  EXPECT_EQ(txt_SystemToUtf8("\x80\xE9"), "€é");
  EXPECT_EQ(txt_FromUtf8("é語", *txt_LookupCharset("Latin1")), "\xE9?");
  EXPECT_EQ(txt_FromUtf8("語", kCodePageMacRoman, Unconvertible::Fail), std::nullopt);
  for (const Charset& charset : txt_CharsetTable()) {
    EXPECT_EQ(txt_ToUtf8(txt_FromUtf8("Ab", charset.codePage).value_or(""), charset.codePage), "Ab") << charset.name;
  }
}

TEST(Text, FormatsAndParsesNumbers) {
  EXPECT_EQ(txt_FormatFloat(4, 1.5), "1.5000");
  EXPECT_EQ(txt_FormatFloat(-4, 1.5), "1.5");
  EXPECT_EQ(txt_FormatFloat(0, 1.6), "2");
  EXPECT_EQ(txt_ParseNumber(" -1.5e2"), -150);
  for (const char* bad : {"", "1x", "nan", "1 2", "-"}) EXPECT_FALSE(txt_ParseNumber(bad)) << bad;
}

}  // namespace ruvi
