#include <gtest/gtest.h>

#include "styledtext/records/font_record.h"
#include "styledtext/records/named_style.h"
#include "styledtext/records/paragraph_record.h"
#include "styledtext/records/style_record.h"

namespace ruvi {
namespace {

TEST(SteRecords, MasksFollowTheFieldsThatAgree) {
  SteStyleRecord a;
  ste_InitDefaultStyle(a);
  SteStyleRecord b = a;
  b.pointSize = 14 << 16;
  b.attributes[kAttrItalic] = -1;
  b.useCount = 7;  // outside the settable part
  b.bookkeeping = 0x1000;
  SteStyleMask mask = SteStyleMask::all();
  ste_MaskAnd(mask, a, b);
  EXPECT_FALSE(mask.has(style_field::pointSize));
  EXPECT_FALSE(mask.has(style_field::attribute(kAttrItalic)));
  EXPECT_TRUE(mask.has(style_field::attribute(kAttrBold)));
  EXPECT_TRUE(mask.has(style_field::backColor));

  SteStyleMask only;
  only.set(style_field::pointSize);
  SteStyleRecord c = a;
  EXPECT_TRUE(ste_ApplyMasked(c, b, only));
  EXPECT_EQ(c.pointSize, b.pointSize);
  EXPECT_EQ(c.attributes[kAttrItalic], 0);
  EXPECT_FALSE(ste_ApplyMasked(c, b, only));

  SteStyleRecord d = a;
  d.useCount = 3;
  d.bookkeeping = 0x2;
  EXPECT_EQ(a, d);  // bookkeeping and use counts do not make a different style
}

TEST(SteRecords, FontNamesBecomeLengthPrefixed) {
  SteFontRecord font;
  const std::string longName(70, 'x');
  ste_SetZeroTerminatedName(font.name, longName);
  ste_SetZeroTerminatedName(font.alternateName, "Sans");
  font.flags = kFontNameUnnormalized | kFontAlternateUnnormalized | kFontExists;
  ste_NormalizeFontNames(font);
  EXPECT_EQ(ste_FontNameText(font.name), std::string(62, 'x'));
  EXPECT_EQ(ste_FontNameText(font.alternateName), "Sans");
  EXPECT_EQ(font.flags, kFontExists);

  SteFontRecord accented;
  ste_SetFontNameText(accented.name, std::string(62, 'a') + "é");  // would split the last character
  EXPECT_EQ(ste_FontNameText(accented.name), std::string(62, 'a'));
}

TEST(SteRecords, NamedStyleNamesAreCut) {
  SteNamedStyle entry;
  entry.setName(std::string(80, 'n'));
  EXPECT_EQ(entry.nameText().size(), 63u);
  SteParagraphRecord paragraph;
  ste_InitDefaultParagraph(paragraph);
  EXPECT_EQ(paragraph.tabInterval, kDefaultTabInterval);
  EXPECT_FALSE(paragraph.isTable());
}

}  // namespace
}  // namespace ruvi
