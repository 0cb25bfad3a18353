/*
 * Checks the record types by themselves, with no document behind them. Style records are compared,
 * copied and matched field by field through masks, where a set bit selects a field. Font and style
 * names are cut to the room their records have, without leaving part of a character.
 */
#include <gtest/gtest.h>

#include "styledtext/records/font_record.h"
#include "styledtext/records/named_style.h"
#include "styledtext/records/paragraph_record.h"
#include "styledtext/records/style_record.h"
#include "styledtext/runs/run_lookup.h"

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
  // Every bit is set at first, and the And mode clears those of differing fields: point size and
  // italic drop out, while bold stays.
  SteStyleMask mask = SteStyleMask::all();
  ste_CompareFields(a, b, mask, SteMaskMode::And);
  EXPECT_FALSE(mask.has(style_field::pointSize));
  EXPECT_FALSE(mask.has(style_field::attribute(kAttrItalic)));
  EXPECT_TRUE(mask.has(style_field::attribute(kAttrBold)));
  EXPECT_TRUE(mask.has(style_field::backColor));

  SteStyleMask only;
  only.set(style_field::pointSize);
  SteStyleRecord c = a;
  EXPECT_TRUE(ste_CopyMasked(c, b, only));
  EXPECT_EQ(c.pointSize, b.pointSize);
  EXPECT_EQ(c.attributes[kAttrItalic], 0);
  // The first copy made the point sizes equal, so the second has nothing to change and returns
  // false.
  EXPECT_FALSE(ste_CopyMasked(c, b, only));

  // Matching: the masked fields against a reference, through an and-mask; or, with no reference, any of them set.
  SteStyleMask italic;
  italic.set(style_field::attribute(kAttrItalic));
  // c took 14 points from b, but only italic is compared here, and in that c still equals a.
  EXPECT_TRUE(ste_MatchMasked(c, &a, &italic, nullptr));
  EXPECT_FALSE(ste_MatchMasked(b, &a, &italic, nullptr));
  EXPECT_FALSE(ste_MatchMasked(b, &a, static_cast<const SteStyleMask*>(nullptr), nullptr));
  EXPECT_TRUE(ste_MatchMasked(b, nullptr, &italic, nullptr));
  EXPECT_FALSE(ste_MatchMasked(a, nullptr, &italic, nullptr));
  SteStyleRecord lowBits;
  ste_FillStyle(lowBits, 0);
  lowBits.attributes[kAttrItalic] = 0x00FE;  // b's -1 keeps 0xFE under it
  SteStyleRecord wanted = a;
  wanted.attributes[kAttrItalic] = 0x00FE;
  EXPECT_TRUE(ste_MatchMasked(b, &wanted, &italic, &lowBits));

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
  // The two unnormalized flags mark names still stored zero-terminated; normalizing clears both
  // and leaves kFontExists as it was.
  font.flags = kFontNameUnnormalized | kFontAlternateUnnormalized | kFontExists;
  ste_NormalizeFontNames(font);
  EXPECT_EQ(ste_FontNameText(font.name), std::string(62, 'x'));
  EXPECT_EQ(ste_FontNameText(font.alternateName), "Sans");
  EXPECT_EQ(font.flags, kFontExists);

  SteFontRecord accented;
  ste_SetFontNameText(accented.name, std::string(62, 'a') + "é");  // would split the last character
  // 62 letters and the two bytes of the accented one make 64; a cut at 63 would keep half of it,
  // so it goes whole.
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
