// The fifteen named styles through which the hypertext filters map elements to formatting. The class number of
// each is kept in its style's auxValue15, which the export reads back.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace ruvi {

struct SteDocument;
struct SteParagraphRecord;

enum class HtmlClass : int16_t {
  Body = 0,
  PreTag,
  Teletype,
  Blockquote,
  Address,
  Cite,
  Code,
  CodeDef,
  Var,
  Heading1,
  Heading2,
  Heading3,
  Heading4,
  Heading5,
  Heading6,
};
inline constexpr size_t kHtmlClassCount = 15;
using HtmlStyleIds = std::array<int64_t, kHtmlClassCount>;  // 1-based named-style indices, in class order

std::string_view html_ClassName(HtmlClass htmlClass);

// Makes every style of the set that the document lacks and fills `ids`; an id already in `ids` is kept.
int64_t MakeHTMLStyles(SteDocument& document, std::string_view fontName, HtmlStyleIds& ids);
// The index of the named style called `name`: an existing one as it stands, else one made with these values.
int64_t MakeHTMLStyle(SteDocument& document, std::string_view name, HtmlClass htmlClass, uint64_t attributeBits,
                      int64_t points, std::string_view fontName, const SteParagraphRecord& paragraph);

// The heading level of the text at `offset`, 0 for body text. A paragraph's own level holds. Without one, the level
// of the text's named style holds where the style marks only the text, as a page's heading styles do, but not where
// it covers the paragraph's end too: that paragraph was made body text in a heading's style.
int64_t ste_HeadingLevelAt(SteDocument& document, int64_t offset);

}  // namespace ruvi

namespace ruvi {

// Lists as the hypertext filters keep them in a paragraph format: the kind in paraWord3 (1 ordered, 2 unordered,
// 3 definitions, 5 directory, 6 menu), the level in paraWord4, and a list item marked with kParagraphMarkWidth. An
// ordered item keeps in paraWord5 the number before its own where it is not the one before it plus 1, and in
// paraValue4 how its list writes its numbers: the character of the page's type attribute, 0 for figures, with
// kHtmlListBegins on the first item of each ordered list and kHtmlNumberGiven on an item whose page gives its number
// (then paraWord5 holds the number before it even where that is 0, as for value="1"), and kHtmlListReversed on each
// item of a list that counts down (where the first item of such a list has kHtmlNumberGiven, its list's start is
// given; else it begins at its count of items).
enum HtmlListKind : int16_t {
  kHtmlListNone = 0,
  kHtmlListOrdered = 1,
  kHtmlListUnordered = 2,
  kHtmlListDefinitions = 3,
  kHtmlListDirectory = 5,
  kHtmlListMenu = 6,
};
inline constexpr int64_t kHtmlIndentStep = 36;
inline constexpr int64_t kHtmlNumberStyle = 0xFF;
inline constexpr int64_t kHtmlListBegins = 0x100;
inline constexpr int64_t kHtmlNumberGiven = 0x200;
inline constexpr int64_t kHtmlListReversed = 0x400;
// A paragraph of a quotation keeps in these bits of paraValue4 how many quotations hold it, a heading in it too; they
// are clear outside quotations, and in text that another reading made.
inline constexpr int64_t kHtmlQuotationDepth = 0xF000;
inline constexpr int kHtmlQuotationShift = 12;
inline constexpr int64_t html_QuotationDepth(int64_t paraValue4) {
  return (paraValue4 & kHtmlQuotationDepth) >> kHtmlQuotationShift;
}
// A paragraph of a definition list keeps in paraValue4 how many definition lists hold it, and whether it is a term:
// a term of a list inside a definition stands at that definition's indent.
inline constexpr int64_t kHtmlDefinitionTerm = 0x800;
inline constexpr int64_t kHtmlDefinitionDepth = 0xF0000;
inline constexpr int kHtmlDefinitionShift = 16;
inline constexpr int64_t kHtmlDefinitionBits = kHtmlDefinitionTerm | kHtmlDefinitionDepth;
inline constexpr int64_t html_DefinitionDepth(int64_t paraValue4) {
  return (paraValue4 & kHtmlDefinitionDepth) >> kHtmlDefinitionShift;
}
inline constexpr uint16_t kHtmlClearBreak = 0x2000;
inline constexpr std::array<int64_t, 7> kHtmlSizeTable = {9, 10, 12, 14, 18, 24, 32};

}  // namespace ruvi
