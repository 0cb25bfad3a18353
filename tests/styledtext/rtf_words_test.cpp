/*
 * Checks the lookup that finds an RTF control word in a list and splits off the number at its end,
 * and the font patterns that map one name to another. Most checks are rows in a table run through
 * one loop that prints the looked-up text on failure, so a new case is one more row. The calls
 * work on plain strings and need no document.
 */
#include "styledtext/rtf/rtf_words.h"

#include <gtest/gtest.h>

#include "styledtext/formats/font_pattern.h"

namespace ruvi {
namespace {

// A word that is not in the list answers index 0 and no number, as "zzz" shows.
TEST(RtfWords, FindsWordsWithTheirNumbers) {
  struct Case {
    std::string_view list;
    std::string_view word;
    uint16_t index;
    int16_t number;
    // Tells "b0" from "b": both answer number 0, but only the first has a digit.
    bool hasNumber;
  };
  const Case cases[] = {
      {kRtfSpecialWords, "bullet", static_cast<uint16_t>(RtfSpecial::Bullet), 0, false},
      {kRtfSpecialWords, "pard", 0, 0, false},  // "par" is only its start
      {kRtfParagraphWords, "pard", static_cast<uint16_t>(RtfParagraph::Pard), 0, false},
      {kRtfCharacterWords, "fs24", static_cast<uint16_t>(RtfCharacter::Fs), 24, true},
      {kRtfParagraphWords, "li-360", static_cast<uint16_t>(RtfParagraph::Li), -360, true},
      {kRtfCharacterWords, "b0", static_cast<uint16_t>(RtfCharacter::B), 0, true},
      {kRtfCharacterWords, "b", static_cast<uint16_t>(RtfCharacter::B), 0, false},
      {kRtfSpecialWords, "u8364", static_cast<uint16_t>(RtfSpecial::U), 8364, true},
      {kRtfSpecialWords, "u-3913", static_cast<uint16_t>(RtfSpecial::U), -3913, true},
      {kRtfTableWords, "cellx1440", static_cast<uint16_t>(RtfTable::Cellx), 1440, true},
      {kRtfTableWords, "cell", static_cast<uint16_t>(RtfTable::Cell), 0, false},
      {kRtfCharacterWords, "zzz", 0, 0, false},
  };
  for (const Case& c : cases) {
    const RtfWordMatch match = FindControlWord(c.list, c.word);
    EXPECT_EQ(match.index, c.index) << c.word;
    EXPECT_EQ(match.number, c.number) << c.word;
    EXPECT_EQ(match.hasNumber, c.hasNumber) << c.word;
  }
}

// An enumerator's value must be its word's index, so an entry added to just one of the two, ahead
// of a checked word, fails here.
TEST(RtfWords, EnumsFollowTheLists) {
  EXPECT_EQ(FindControlWord(kRtfInfoWords, "yr").index, static_cast<uint16_t>(RtfInfo::Yr));
  EXPECT_EQ(FindControlWord(kRtfDocumentWords, "wmetafile").index, static_cast<uint16_t>(RtfDocument::Wmetafile));
  EXPECT_EQ(FindControlWord(kRtfCharacterWords, "xe").index, static_cast<uint16_t>(RtfCharacter::Xe));
  EXPECT_EQ(FindControlWord(kRtfDestinationWords, "rxe").index, static_cast<uint16_t>(RtfDestination::Rxe));
}

// An empty answer means that no pattern fits the name.
TEST(FontPattern, MapsNamesByPattern) {
  struct Case {
    std::span<const std::string_view> map;
    std::string_view name;
    std::string_view mapped;
  };
  const Case cases[] = {
      {ExportFontMap(), "Helvetica", "Arial"},
      {ExportFontMap(), "N Helvetica Narrow", "Arial"},
      {ExportFontMap(), "Times", "Times New Roman"},
      {ExportFontMap(), "Geneva Bold", ""},
      {ImportFontMap(), "Arial Narrow", "Helvetica"},
      {ImportFontMap(), "Roman", "New York"},
      {ImportFontMap(), "Romanesque", ""},
      {ImportFontMap(), "MS Sans Serif", "Geneva"},
      {ImportFontMap(), "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ste_MapFontName(c.map, c.name), c.mapped) << c.name;
  // The answer is where the mapped name starts in the pattern, just past the bracket: "Arial*["
  // has seven characters, "Arial[" six.
  EXPECT_EQ(ste_MatchFontPattern("Arials", "Arial*[Helvetica]"), 7u);
  EXPECT_EQ(ste_MatchFontPattern("Arial", "Arial[Helvetica]"), 6u);
  EXPECT_EQ(rtf_FontFamilyWord("Courier"), "fmodern");
  EXPECT_EQ(rtf_FontFamilyWord("Old English"), "fdecorative");
  EXPECT_EQ(rtf_FontFamilyWord("Liberation Sans"), "fnil");
}

}  // namespace
}  // namespace ruvi
