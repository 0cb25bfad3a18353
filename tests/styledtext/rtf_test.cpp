#include <gtest/gtest.h>

#include <algorithm>

#include "format_fixture.h"
#include "styledtext/embedded/embed_record.h"
#include "styledtext/records/named_style.h"
#include "styledtext/rtf/rtf_export_filter.h"
#include "styledtext/rtf/rtf_import_filter.h"
#include "styledtext/styles/named_styles.h"

namespace ruvi {
namespace {

class RtfTest : public FormatTest {
 protected:
  SteDocPtr read(std::string_view body) { return import <SteRTFImportFilter>(body); }
  std::string write(SteDocument& document, int16_t* result = nullptr) {
    return exportAll<SteRTFExportFilter>(document, result);
  }
};

constexpr std::string_view kHeader = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Helvetica;}{\\f1 Times;}}";

TEST_F(RtfTest, ReadsTextFontsAndSizes) {
  SteDocPtr document = read(std::string(kHeader) + "\\f0\\fs24 Hello\\par}");
  EXPECT_EQ(text(*document), "Hello\r");
  EXPECT_EQ(styleOf(*document, "Hello").pointSize, 12 << 16);
  EXPECT_EQ(document->fontTable.size() >= 1, true);
  const SteFontRecord& font = ste_FontOfStyle(*document, styleOf(*document, "Hello"));
  // An unavailable font becomes the default one, which keeps the asked-for name as its alternate.
  EXPECT_TRUE(ste_FontNameText(font.name) == "Helvetica" || ste_FontNameText(font.alternateName) == "Helvetica");
}

TEST_F(RtfTest, PointSizesStayBetweenOnePointAndTheLimit) {
  const std::pair<const char*, int64_t> cases[] = {
      {"\\fs24", 12}, {"\\fs3000", 799}, {"\\fs0", 1}, {"\\fs-20", 15}, {"\\fs99999", 15}};
  // A negative size, or one beyond the 16 bits of a word, leaves the size as it was.
  for (const auto& [word, points] : cases) {
    SteDocPtr document = read(std::string("{\\rtf1 \\fs30") + word + " a}");
    EXPECT_EQ(styleOf(*document, "a").pointSize, points << 16) << word;
  }
}

TEST_F(RtfTest, GroupsKeepTheirFormatting) {
  SteDocPtr document = read(std::string(kHeader) + "{\\b bold} plain {\\i\\ul both}{\\b0 off}\\par}");
  EXPECT_EQ(text(*document), "bold plain bothoff\r");
  EXPECT_NE(styleOf(*document, "bold").attributes[kAttrBold], 0);
  EXPECT_EQ(styleOf(*document, "plain").attributes[kAttrBold], 0);
  EXPECT_NE(styleOf(*document, "both").attributes[kAttrItalic], 0);
  EXPECT_NE(styleOf(*document, "both").attributes[kAttrUnderline], 0);
  EXPECT_EQ(styleOf(*document, "off").attributes[kAttrBold], 0);
}

TEST_F(RtfTest, ReadsCharactersAndEscapes) {
  struct Case {
    const char* body;
    const char* text;
  };
  const Case cases[] = {
      {"caf\\'e9 bar", "caf\xC3\xA9 bar"},                  // the space after an escape is text
      {"\\'e2\\'82\\'ac", "\xC3\xA2\xE2\x80\x9A\xC2\xAC"},  // each byte in the code page
      {"\\u8364?x",
       "\xE2\x82\xAC"
       "x"},  // the stand-in after a Unicode character goes
      {"\\uc2\\u233??y", "\xC3\xA9y"},
      {"\\u55357?\\u56832?", "\xF0\x9F\x98\x80"},  // a surrogate pair is one character
      // A surrogate without its partner next to it is no character, and never pairs with a later one.
      {"\\u55357?a\\u56832?",
       "\xEF\xBF\xBD"
       "a\xEF\xBF\xBD"},
      // A font's character set is the code page of its bytes.
      {"{\\fonttbl{\\f1\\fcharset128 MS Gothic;}}\\f1 \\'82\\'a0\\'93\\'fa", "\xE3\x81\x82\xE6\x97\xA5"},
      {"\\u-3913?", "\xEF\x82\xB7"},  // negative numbers count from 65536
      {"a\\line b", "a\nb"},
      {"a\\tab b", "a\tb"},
      {"\\{x\\}\\\\", "{x}\\"},
      {"x, {\\i y}\\i0, z.", "x, y, z."},  // a delimiter other than a space is text
      {"{\\*\\unknown gone}{\\comment gone}kept", "kept"},
      {"\\emdash\\endash", "\xE2\x80\x94\xE2\x80\x93"},
      {"{\\v hidden}shown", "hiddenshown"},
  };
  for (const Case& c : cases) {
    SteDocPtr document = read(std::string("{\\rtf1\\ansi ") + c.body + "}");
    EXPECT_EQ(text(*document), c.text) << c.body;
  }
  SteDocPtr withoutHidden =
      import <SteRTFImportFilter>("{\\rtf1\\ansi {\\v hidden}shown}", kImportTextMember & ~kImportHidden);
  EXPECT_EQ(text(*withoutHidden), "shown");
}

TEST_F(RtfTest, KeepsFontsThatThePlatformHas) {
  SteDocPtr document = read("{\\rtf1{\\fonttbl{\\f0 Liberation Serif;}{\\f1 No Such Font;}}\\f0 a\\f1 b}");
  EXPECT_EQ(fontOf(*document, "a"), "Liberation Serif");
  const SteFontRecord& missing = ste_FontOfStyle(*document, styleOf(*document, "b"));
  EXPECT_EQ(ste_FontNameText(missing.name), ste_FontNameText(globals.defaultFont.name));
  EXPECT_EQ(ste_FontNameText(missing.alternateName), "No Such Font");
}

TEST_F(RtfTest, WritesCellColoursWithRedAndBlueInTheirPlaces) {
  SteDocPtr document = read("{\\rtf1\\trowd\\cellx1440\\intbl a\\cell\\row}");
  SteParagraphRecord& row = document->paragraphTable.at(document->paragraphRuns.at(0).runIndex);
  ASSERT_TRUE(row.isTable());
  row.tabs[0].tabRef = 0x0000FF;  // red, kept in the low byte
  const std::string rtf = write(*document);
  EXPECT_NE(rtf.find("\\red255\\green0\\blue0;"), std::string::npos) << rtf;
}

TEST_F(RtfTest, ReadsTheFontAndColourTables) {
  SteDocPtr document = read(
      "{\\rtf1\\ansi{\\fonttbl{\\f1{\\*\\panose 02020603050405020304}Times;}}"
      "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\\f1\\cf1 red\\cf2 blue\\cf9 still\\par}");
  EXPECT_EQ(styleOf(*document, "red").textColor, SteColor::fromBytes(255, 0, 0));
  EXPECT_EQ(styleOf(*document, "blue").textColor, SteColor::fromBytes(0, 0, 255));
  EXPECT_EQ(styleOf(*document, "still").textColor, SteColor::fromBytes(0, 0, 255));
  const SteFontRecord& font = ste_FontOfStyle(*document, styleOf(*document, "red"));
  EXPECT_TRUE(ste_FontNameText(font.name) == "Times" || ste_FontNameText(font.alternateName) == "Times");
}

TEST_F(RtfTest, ReadsParagraphWords) {
  // The first line may begin left of the margin.
  SteDocPtr document = read("{\\rtf1\\ansi\\pard\\qc\\li100\\fi-360\\sb240 one\\par\\pard two\\par}");
  const SteParagraphRecord& one = paragraphOf(*document, "one");
  EXPECT_EQ(one.alignment, kAlignCentre);
  EXPECT_EQ(one.leftIndent, 5);
  EXPECT_EQ(one.firstIndent, -18);
  EXPECT_EQ(one.spaceBefore, 12);
  EXPECT_EQ(paragraphOf(*document, "two").alignment, kAlignLeft);
}

TEST_F(RtfTest, ReadsTableRows) {
  SteDocPtr document = read(
      "{\\rtf1\\ansi\\trowd\\cellx1440\\cellx2880\\intbl A\\cell B\\cell\\row\\trowd\\cellx1440\\intbl C\\cell\\row"
      "\\pard after\\par}");
  EXPECT_EQ(text(*document), "A\tB\rC\rafter\r");
  const SteParagraphRecord& row = paragraphOf(*document, "A");
  EXPECT_TRUE(row.isTable());
  EXPECT_EQ(row.tableBlock[kTableColumns], 2);
  EXPECT_EQ(row.tabs[0].tabPosition, 72);
  EXPECT_EQ(row.tabs[1].tabPosition, 72);
  // Rows with nothing between them are one table.
  EXPECT_EQ(paragraphOf(*document, "C").tableBlock[kTableId], row.tableBlock[kTableId]);
  EXPECT_FALSE(paragraphOf(*document, "after").isTable());
}

TEST_F(RtfTest, ReadsTheStyleSheetAsNamedStyles) {
  SteDocPtr document =
      read("{\\rtf1\\ansi{\\stylesheet{\\s0 Normal;}{\\s1\\b Heading;}}\\s1 Title\\par\\s0 Body\\par}");
  ASSERT_EQ(document->namedStyles.size(), 2u);
  EXPECT_EQ(document->namedStyles[0].nameText(), "Normal");
  EXPECT_EQ(document->namedStyles[1].nameText(), "Heading");
  EXPECT_NE(styleOf(*document, "Title").attributes[kAttrBold], 0);
  EXPECT_EQ(styleOf(*document, "Body").attributes[kAttrBold], 0);
  EXPECT_EQ(document->defaultNamedStyle, 0);

  // Escaped characters of a name stay in the name, and none goes into the text.
  SteDocPtr escaped =
      read("{\\rtf1\\ansi{\\stylesheet{\\s1\\b \\u220?berschrift;}{\\s2 Gr\\'fc\\'dfe;}}\\s1\\i Title\\par}");
  ASSERT_EQ(escaped->namedStyles.size(), 2u);
  EXPECT_EQ(escaped->namedStyles[0].nameText(),
            "\xC3\x9C"
            "berschrift");
  EXPECT_EQ(escaped->namedStyles[1].nameText(),
            "Gr\xC3\xBC\xC3\x9F"
            "e");
  EXPECT_EQ(text(*escaped), "Title\r");
  // A style changed from a definition is derived from it, and holds no use of its own: its uses are its runs.
  for (size_t i = 0; i < escaped->styleTable.size(); ++i) {
    const SteStyleRecord& style = escaped->styleTable[i];
    if (style.styleId >= 0) continue;
    EXPECT_FALSE(style.isDefinition()) << i;
    const auto runs = std::count_if(escaped->styleRuns.begin(), escaped->styleRuns.end(),
                                    [&](const SteRun& run) { return run.runIndex == i; });
    EXPECT_EQ(style.useCount, runs) << i;
  }
}

TEST_F(RtfTest, NeverLeavesPartOfACharacter) {
  struct Case {
    const char* body;
    const char* text;
  };
  const Case cases[] = {
      {"a\\'f\xC2\xB8 b", "a b"},                    // an escape that is no hex number
      {"a\\\xC3\xA9 b", "a b"},                      // a backslash before a character of two bytes
      {"\\uc1\\u8364\xC2\xB2 y", "\xE2\x82\xAC y"},  // a stand-in of two bytes
      {"\\u8364\\\xC2\xB2 y", "\xE2\x82\xAC y"},
      {"\\u-2?", "\xEF\xBF\xBD"},  // a noncharacter
  };
  for (const Case& c : cases) {
    SteDocPtr document = read(std::string("{\\rtf1 ") + c.body + "}");
    EXPECT_EQ(text(*document), c.text) << c.body;
  }
}

TEST_F(RtfTest, PicturesAndObjectsBecomeEmbeddedObjects) {
  SteDocPtr document = read(
      "{\\rtf1 a{\\pict\\macpict\\picw100\\pich50\\picwgoal3000 0a0b0c}b"
      "{\\object\\objw20\\objh20{\\*\\objdata 0102}{\\result{\\pict\\wmetafile8\\picw2000 ff}}}c"
      "{\\pict 0a0b}d}");
  EXPECT_EQ(text(*document), "a[]b[]cd");  // a picture of no known kind leaves nothing
  const SteStyleRecord& picture = ste_StyleAtOffset(*document, 1);
  ASSERT_TRUE(picture.isEmbedded());
  EXPECT_EQ(picture.embedRef->kind(), kEmbedFrameOnly);
  EXPECT_EQ(picture.embedRef->width, 150);
  EXPECT_EQ(picture.embedRef->height, 50);
  const SteStyleRecord& object = ste_StyleAtOffset(*document, 4);
  ASSERT_TRUE(object.isEmbedded());
  EXPECT_EQ(object.embedRef->kind(), kEmbedArray);
  EXPECT_EQ(object.embedRef->data, std::string("\x01\x02", 2));
  EXPECT_EQ(object.embedRef->width, 100);  // the result picture's size
  EXPECT_FALSE(styleOf(*document, "c").isEmbedded());
}

TEST_F(RtfTest, DamagedSourcesStillLoad) {
  const char* sources[] = {
      "{\\rtf1 unclosed {\\b group",
      "{\\rtf1 }}}} extra closing",
      "{\\rtf1 \\'zz\\'4",
      "{\\rtf1 {\\fonttbl{\\f1 never ends",
      "{\\rtf1 \\cellx99999\\intbl\\row\\row\\cell}",
      "{\\rtf1 \\u99999999999999999999? \\fs-40 x}",
  };
  for (const char* source : sources) {
    SteDocPtr document = newDocument();
    SteRTFImportFilter filter;
    importInto(filter, *document, source);
    EXPECT_EQ(document->styleRuns.back().start(), document->textLength + 2) << source;
  }
}

TEST_F(RtfTest, WritesRunsInGroupsWithEscapes) {
  SteDocPtr document = read(std::string(kHeader) + "plain {\\b bold}{\\} \\{ \\\\ caf\\'e9}\\par}");
  const std::string rtf = write(*document);
  EXPECT_TRUE(rtf.starts_with("{\\rtf1")) << rtf;
  // The text is in the default font that the header names.
  EXPECT_NE(rtf.find("{\\pard \\b\\f1 bold}"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\} \\{ \\\\ caf\\uc2 \\u233 ??"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\par"), std::string::npos) << rtf;
  // Every group is closed.
  int depth = 0;
  for (size_t i = 0; i < rtf.size(); ++i) {
    if (rtf[i] == '\\') {
      ++i;
    } else if (rtf[i] == '{') {
      ++depth;
    } else if (rtf[i] == '}') {
      --depth;
    }
  }
  EXPECT_EQ(depth, 0);
}

TEST_F(RtfTest, RefusesOldDocuments) {
  SteDocPtr document = read("{\\rtf1 x}");
  document->formatVersion = 0x10014;
  int16_t result = 0;
  EXPECT_EQ(write(*document, &result), "");
  EXPECT_EQ(result, kSteVersionTooOld);
}

TEST_F(RtfTest, RoundTripsTextStylesAndParagraphs) {
  SteDocPtr original = read(std::string("{\\rtf1\\ansi{\\colortbl;\\red0\\green128\\blue0;}") + "\\qc " +
                            "{\\b\\i\\fs36 big}{\\cf1 green} " + std::string(kWorldText) + "\\line soft\\par}");
  const std::string expected = text(*original);
  SteDocPtr copy = read(write(*original));
  EXPECT_EQ(text(*copy), expected);
  EXPECT_EQ(styleOf(*copy, "big").pointSize, 18 << 16);
  EXPECT_NE(styleOf(*copy, "big").attributes[kAttrItalic], 0);
  EXPECT_EQ(styleOf(*copy, "green").textColor, SteColor::fromBytes(0, 128, 0));
  EXPECT_EQ(paragraphOf(*copy, "big").alignment, kAlignCentre);
  EXPECT_NE(text(*copy).find("\nsoft"), std::string::npos);
}

// A raise under the mark that says it is a percent of the size is the page's half of the size; a raise of a script's
// three points over a page's text, saved with that mark still on, is written as its points, as it was before the
// mark was read, where it was written as nothing, up0.
TEST_F(RtfTest, OnlyAPagesRaiseIsAPercentOfTheSize) {
  SteDocPtr document = read("{\\rtf1\\ansi\\fs24 x{\\up100 2} y{\\up6 3}\\par}");
  for (SteStyleRecord& style : document->styleTable) {
    if (style.attributes[kAttrSuperscript] != 0) style.auxWord5 = kShiftInPercent;
  }
  const std::string rtf = write(*document);
  EXPECT_NE(rtf.find("\\up12 2"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\up6 3"), std::string::npos) << rtf;
}

}  // namespace
}  // namespace ruvi
