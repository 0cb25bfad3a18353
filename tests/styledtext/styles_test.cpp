/*
 * Checks how character styles, fonts, named styles and paragraph formats are set and read back.
 * Setters take a record and a mask and apply only the masked fields; getters return the first
 * run's values and a mask of the fields on which the range agrees. Text points into shared tables
 * of records that carry use counts. Named styles are numbered from 1 and refer to records in those
 * tables, so adding, redefining or removing one must keep the text and the stored indices in step.
 */
#include <gtest/gtest.h>

#include "styledtext/model_fixture.h"
#include "styledtext/native/native_format.h"
#include "styledtext/positions/position_cache.h"
#include "styledtext/runs/style_walker.h"
#include "styledtext/selection/selection.h"
#include "styledtext/styles/font_info.h"
#include "styledtext/styles/named_styles.h"
#include "styledtext/styles/paragraph_format.h"
#include "styledtext/styles/style_info.h"

namespace ruvi {
namespace {

namespace sf = style_field;
namespace pf = paragraph_field;

// Gives the tests short ways to change one field over a range. The records passed are otherwise
// default values, and the mask keeps those defaults from reaching the text.
class StylesTest : public ModelTest {
 protected:
  void setSize(int64_t from, int64_t to, int64_t points) {
    SteStyleRecord style;
    // Sizes are fixed-point numbers with 16 fraction bits, so 14 points are stored as 14 << 16.
    style.pointSize = points << 16;
    SteStyleMask mask;
    mask.set(sf::pointSize);
    const SteRange range{from, to};
    ste_SetStyleInfo(*document, &range, style, mask, 0);
  }
  void setAttribute(int64_t from, int64_t to, int attribute) {
    SteStyleRecord style;
    style.attributes[attribute] = -1;
    SteStyleMask mask;
    mask.set(sf::attribute(attribute));
    const SteRange range{from, to};
    ste_SetStyleInfo(*document, &range, style, mask, 0);
  }
  const SteStyleRecord& styleAt(int64_t offset) { return ste_StyleAtOffset(*document, offset); }
  SteFontRecord font(std::string_view name) {
    // Starting from the first font in the table leaves the name as the only difference, which is
    // why the encoding still agrees later on.
    SteFontRecord record = document->fontTable.front();
    ste_SetFontNameText(record.name, name);
    return record;
  }
};

TEST_F(StylesTest, StyleInfoReportsWhatAgreesOverARange) {
  insert("abcdef", 0);
  setSize(3, 6, 14);
  SteStyleRecord style;
  SteStyleMask mask;
  const SteRange all{0, 6};
  EXPECT_EQ(ste_GetStyleInfo(*document, &all, 0, style, mask), 0);
  // The range holds 12 point text up to offset 3 and 14 point text after it. The value comes from
  // the first run, and the cleared mask bit says that it does not hold throughout.
  EXPECT_EQ(style.pointSize, kDefaultPointSize);
  EXPECT_FALSE(mask.has(sf::pointSize));
  EXPECT_TRUE(mask.has(sf::attribute(kAttrBold)));
  EXPECT_TRUE(mask.has(sf::textColor));

  // "Or" mode against a reference: the fields equal to it.
  SteStyleRecord reference = styleAt(4);
  ste_GetStyleInfo(*document, &all, 1, reference, mask);
  // One matching run is enough in this mode: offsets 3 to 6 have the reference's 14 points, though
  // the start of the range does not.
  EXPECT_TRUE(mask.has(sf::pointSize));

  // Applying what is already there changes nothing and counts nothing.
  const int64_t changes = document->changeCount;
  const auto uses = document->styleTable[document->styleRuns.front().runIndex].useCount;
  setSize(0, 3, 12);
  EXPECT_EQ(document->changeCount, changes);
  EXPECT_EQ(document->styleTable[document->styleRuns.front().runIndex].useCount, uses);
}

TEST_F(StylesTest, TheStyleSetterNeverAppliesAFontButTheFontSetterDoes) {
  insert("abcdef", 0);
  SteStyleRecord style;
  // The font is now in the table and has an index of its own, so the 0 expected below shows that
  // the style setter passed over the field.
  style.fontIndex = static_cast<int16_t>(ste_FindOrAddFont(*document, font("Other")));
  SteStyleMask mask;
  mask.set(sf::fontIndex);
  const SteRange all{0, 6};
  ste_SetStyleInfo(*document, &all, style, mask, 0);
  EXPECT_EQ(styleAt(2).fontIndex, 0);

  SteFontMask fontMask;
  fontMask.set(font_field::name);
  ste_SetFontInfo(*document, &all, font("Other"), fontMask, 0);
  EXPECT_EQ(ste_FontNameText(ste_FontOfStyle(*document, styleAt(2)).name), "Other");

  // Two fonts over a range: the first one's fields, and a mask without the name.
  const SteRange half{0, 3};
  // The range becomes "Third" up to offset 3 and "Other" after it, so the names no longer agree.
  ste_SetFontInfo(*document, &half, font("Third"), fontMask, 0);
  SteFontRecord out;
  SteFontMask outMask;
  ste_GetFontInfo(*document, &all, false, out, outMask);
  EXPECT_EQ(ste_FontNameText(out.name), "Third");
  EXPECT_FALSE(outMask.has(font_field::name));
  EXPECT_TRUE(outMask.has(font_field::encoding));
}

TEST_F(StylesTest, AStyleAtTheCaretOfAnEmptyDocumentStylesItsText) {
  ste_SetSelection(*document, 0, 0, 0, 0);
  // An empty range at the caret has no text to change; the style is kept for the caret and is what
  // ste_GetStyleInfo then reports.
  setAttribute(0, 0, kAttrItalic);
  SteStyleRecord style;
  SteStyleMask mask;
  const SteRange at{0, 0};
  ste_GetStyleInfo(*document, &at, 0, style, mask);
  EXPECT_EQ(style.attributes[kAttrItalic], -1);

  insert("text", 0);
  ste_SetSelection(*document, 4, 4, 0, 0);
  SteStyleRecord bold;
  bold.attributes[kAttrBold] = -1;
  SteStyleMask boldMask;
  boldMask.set(sf::attribute(kAttrBold));
  // With a null range the style goes to the selection. That is only a caret here, so the insertion
  // style turns bold and the letters already there do not.
  ste_SetStyleInfo(*document, nullptr, bold, boldMask, 0);
  EXPECT_EQ(styleAt(1).attributes[kAttrBold], 0);
  EXPECT_EQ(document->styleTable[document->insertionStyle].attributes[kAttrBold], -1);
}

TEST_F(StylesTest, FindingAStyleRunGivesTheRunsWholeExtent) {
  insert("plain bold bolder end", 0);
  setAttribute(6, 17, kAttrBold);
  setSize(11, 17, 14);
  SteStyleRecord reference;
  reference.attributes[kAttrBold] = -1;
  SteStyleMask mask;
  mask.set(sf::attribute(kAttrBold));
  struct Case {
    int64_t from, start, end;
    bool found;
  };
  // Two runs differ in size but agree in the masked word: one extent. Past the text there is nothing to find.
  for (const Case c : {Case{0, 6, 17, true}, Case{8, 6, 17, true}, Case{17, 17, 0, false}, Case{21, 21, 0, false}}) {
    int64_t offset = c.from, end = 0;
    EXPECT_EQ(ste_FindStyleRun(*document, offset, end, reference, mask, nullptr), c.found) << c.from;
    // The offsets are compared only when a run was found; the 0 in the other cases is a filler.
    if (!c.found) continue;
    EXPECT_EQ(offset, c.start) << c.from;
    EXPECT_EQ(end, c.end) << c.from;
  }
}

TEST_F(StylesTest, AStyleFromAFileNeverStepsBackwards) {
  insert("abc def", 0);
  setAttribute(0, 3, kAttrBold);
  // The step is written straight into the table so that the file carries a negative value, which
  // reading must not let through.
  for (SteStyleRecord& style : document->styleTable) style.charUnitStep = -1;
  SteDocPtr read = ste_NewDefaultDocument(globals);
  ASSERT_EQ(ste_ReadNativeBytes(*read, ste_NativeBytes(*document)), 0);
  for (const SteStyleRecord& style : read->styleTable) EXPECT_GE(style.charUnitStep, 0);
  // Classifying and breaking the text takes whole bytes, as for any text.
  EXPECT_EQ(ste_GetCharClass(*read, 3, 1), 1u);
  // The limit of 6 falls inside "def", so the break moves back to the space at offset 3.
  int64_t end = 6;
  SteStyleWalker walker;
  ste_FindLineBreak(*read, walker, 0, end, false);
  EXPECT_EQ(end, 3);
}

TEST_F(StylesTest, NamedStylesKeepLocalChangesWhenRedefined) {
  insert("one two three", 0);
  SteStyleRecord heading = document->globals->defaultStyle;
  heading.attributes[kAttrUnderline] = -1;
  // The result is the style's number, counted from 1, so this entry is namedStyles[0].
  EXPECT_EQ(ste_AddNamedStyle(*document, "Heading", &heading, nullptr, nullptr), 1);
  const SteRange word{4, 7};
  ste_ApplyNamedStyleIndex(*document, &word, 1, 0);
  EXPECT_EQ(styleAt(5).attributes[kAttrUnderline], -1);
  // The negative id ties the text's record to the named style it came from, as paraValue1 does for
  // paragraphs in the last test.
  EXPECT_EQ(styleAt(5).styleId, -1);
  // This change is local to the text and is not part of "Heading", so it has to outlast the
  // redefinition below.
  setAttribute(4, 7, kAttrItalic);

  SteStyleRecord redefined = heading;
  redefined.attributes[kAttrBold] = -1;
  redefined.pointSize = 14 << 16;
  // Text that uses the style takes the new weight and size, while a field changed locally keeps
  // its own value.
  ste_ChangeNamedStyle(*document, 1, redefined, nullptr, 0);
  EXPECT_EQ(styleAt(5).attributes[kAttrBold], -1);
  EXPECT_EQ(styleAt(5).pointSize, 14 << 16);
  EXPECT_EQ(styleAt(5).attributes[kAttrItalic], -1);
  EXPECT_EQ(styleAt(1).attributes[kAttrBold], 0);

  std::string name;
  EXPECT_TRUE(ste_GetNamedStyleAtRange(*document, &word, name));
  EXPECT_EQ(name, "Heading");
  const SteRange mixed{2, 6};
  // Offsets 2 to 4 have no named style, so the range has no common one: the call fails and clears
  // the name left over from the call before.
  EXPECT_FALSE(ste_GetNamedStyleAtRange(*document, &mixed, name));
  EXPECT_EQ(name, "");
}

TEST_F(StylesTest, ANameTooLongIsCutBetweenCharacters) {
  std::string name = "AB";
  for (int i = 0; i < 40; ++i) name += "\xC3\xA9";
  SteStyleRecord style = document->globals->defaultStyle;
  ste_AddNamedStyle(*document, name, &style, nullptr, nullptr);
  // The name has 2 + 40 * 2 = 82 bytes and at most 63 are kept. Byte 63 would be the first half of
  // a letter, so the cut falls after 2 + 30 * 2 = 62.
  EXPECT_EQ(document->namedStyles[0].nameText(), name.substr(0, 62));
}

TEST_F(StylesTest, NamedStyleEntriesAndTheirIndices) {
  SteStyleRecord style = document->globals->defaultStyle;
  const int64_t first = ste_AddNamedStyle(*document, "A", &style, nullptr, nullptr);
  const int64_t oldId = document->namedStyles[0].styleId;
  style.attributes[kAttrBold] = -1;
  // Adding a name that exists redefines it: the number stays the same, but the entry points to a
  // new record with another id.
  EXPECT_EQ(ste_AddNamedStyle(*document, "A", &style, nullptr, nullptr), first);
  EXPECT_NE(document->namedStyles[0].styleId, oldId);
  SteStyleRecord* old = ste_FindStyleById(*document, oldId, nullptr);
  ASSERT_NE(old, nullptr);
  // The replaced record stays in the table with nothing using it, so its id can still be looked
  // up.
  EXPECT_EQ(old->useCount, 0);

  ste_AddNamedStyle(*document, "B", &style, nullptr, nullptr);
  ste_AddNamedStyle(*document, "C", &style, nullptr, nullptr);
  // The ids are read before the removal, because C then moves into B's place in the list.
  const int64_t idC = document->namedStyles[2].styleId, idB = document->namedStyles[1].styleId;
  ste_RemoveNamedStyle(*document, 2);
  EXPECT_EQ(ste_GetNamedStyleCount(*document), 2);
  // C moves from number 3 to 2, and its style record must follow. B's record still exists, but its
  // index of 0 says that it belongs to no named style.
  EXPECT_EQ(ste_FindStyleById(*document, idC, nullptr)->namedStyleIndex, 2);
  EXPECT_EQ(ste_FindStyleById(*document, idB, nullptr)->namedStyleIndex, 0);
  const std::string_view c = "C";
  EXPECT_EQ(ste_FindNamedStyle(*document, &c), 2);
  EXPECT_FALSE(ste_GetNamedStyleName(*document, 3, nullptr));

  // A name longer than 63 bytes is kept cut, and found by the cut name.
  const std::string longName(70, 'n');
  const int64_t index = ste_AddNamedStyle(*document, longName, &style, nullptr, nullptr);
  const std::string_view cut(longName.data(), 63);
  EXPECT_EQ(ste_FindNamedStyle(*document, &cut), index);

  SteStyleRecord out;
  SteParagraphRecord paragraph;
  // There is no style 99, so the outputs are filled with the defaults and not left as they were.
  ste_GetNamedStyle(*document, 99, &out, nullptr, &paragraph);
  EXPECT_EQ(out, document->globals->defaultStyle);
  EXPECT_EQ(paragraph, document->globals->defaultParagraph);
}

TEST_F(StylesTest, ParagraphFormatsApplyOnlyTheMaskedFields) {
  insert("one\rtwo\rthree", 0);
  SteParagraphRecord tabs;
  tabs.tabCount = 1;
  tabs.tabs[0] = {1, 36, 0, 0};
  SteParagraphMask tabMask;
  // The count and the tab stops are separate fields, so both have to be masked for the tab to
  // arrive whole.
  tabMask.set(pf::tabCount);
  tabMask.set(pf::tabs);
  // An empty range still selects the paragraph around it, here "two" at offsets 4 to 7.
  const SteRange second{5, 5};
  ste_SetParagraphFormat(*document, &second, tabs, tabMask, 0);

  SteParagraphRecord indent;
  indent.leftIndent = 20;
  SteParagraphMask indentMask;
  indentMask.set(pf::leftIndent);
  const SteRange all{0, document->textLength};
  ste_SetParagraphFormat(*document, &all, indent, indentMask, 0);
  // One offset from each of the three paragraphs. The second keeps its tab because the indent mask
  // leaves the tab fields alone.
  for (const int64_t at : {0, 5, 10}) EXPECT_EQ(ste_ParagraphFormatAtOffset(*document, at).leftIndent, 20);
  EXPECT_EQ(ste_ParagraphFormatAtOffset(*document, 5).tabCount, 1);
  EXPECT_EQ(ste_ParagraphFormatAtOffset(*document, 0).tabCount, 0);

  SteParagraphRecord out;
  SteParagraphMask outMask;
  ste_GetParagraphFormat(*document, &all, false, out, outMask);
  EXPECT_TRUE(outMask.has(pf::leftIndent));
  EXPECT_FALSE(outMask.has(pf::tabCount));

  // One side of the border keeps the others' bits.
  SteParagraphRecord left;
  left.tableBlock[kTableBorderFlags] = 0x01;
  SteParagraphMask leftMask;
  leftMask.set(pf::tableWord(kTableBorderFlags));
  // wordBits narrows the mask to some bits of the word: the low byte for this call, the third byte
  // for the next. The results add up to 0x01 | 0x020000 = 0x020001.
  leftMask.wordBits[0] = 0xFF;
  ste_SetParagraphFormat(*document, &second, left, leftMask, 0);
  SteParagraphRecord top;
  top.tableBlock[kTableBorderFlags] = 0x020000;
  leftMask.wordBits[0] = 0xFF0000;
  ste_SetParagraphFormat(*document, &second, top, leftMask, 0);
  EXPECT_EQ(ste_ParagraphFormatAtOffset(*document, 5).tableBlock[kTableBorderFlags], 0x020001);
}

TEST_F(StylesTest, ImportedParagraphsTakeTheParagraphDefinitionOfTheirNamedStyle) {
  insert("title\rbody\r", 0);
  SteStyleRecord style = document->globals->defaultStyle;
  SteParagraphRecord centred = document->globals->defaultParagraph;
  centred.alignment = kAlignCentre;
  const int64_t withParagraph = ste_AddNamedStyle(*document, "Title", &style, nullptr, &centred);
  style.attributes[kAttrBold] = -1;
  const int64_t plain = ste_AddNamedStyle(*document, "Strong", &style, nullptr, nullptr);
  const SteRange first{0, 5}, second{6, 10};
  ste_ApplyNamedStyleIndex(*document, &first, withParagraph, 0);
  // The full mask puts the first paragraph back to the default format, so the values checked below
  // must come from ste_ApplyNamedParagraphs.
  ste_SetParagraphFormat(*document, &first, document->globals->defaultParagraph, SteParagraphMask::all(), 0);
  ste_ApplyNamedStyleIndex(*document, &second, plain, 0);
  ste_ApplyNamedParagraphs(*document, 0, 0);

  const SteParagraphRecord& title = ste_ParagraphFormatAtOffset(*document, 2);
  // tableTag holds the number of the named style, and paraValue1 the negated id of its paragraph
  // definition.
  EXPECT_EQ(title.tableTag, withParagraph);
  EXPECT_EQ(title.paraValue1, -document->namedStyles[0].paragraphId);
  // A named style without a paragraph definition is given one, made from the default format.
  EXPECT_NE(document->namedStyles[1].paragraphId, 0);
  EXPECT_EQ(ste_ParagraphFormatAtOffset(*document, 7).tableTag, plain);
  const std::string_view strong = "Strong";
  // Giving "Strong" a paragraph definition must not renumber it, or the tag stored in the text
  // would point to another style.
  EXPECT_EQ(ste_FindNamedStyle(*document, &strong), plain);
}

}  // namespace
}  // namespace ruvi
