/*
 * Keeps a single table of style classes, turns it into a document's named styles, and uses named
 * styles to tell the heading level of text. Making the set walks the table with one paragraph
 * record that is adjusted for each row, and creates a style only where the caller's id is still 0.
 * The class number goes into the style and the heading level into its paragraph format. The
 * heading query reads both, so the two sides must agree on these fields.
 */
#include "styledtext/html/html_styles.h"

#include <algorithm>

#include "styledtext/blocks/block_table.h"
#include "styledtext/document/document.h"
#include "styledtext/engine/globals.h"
#include "styledtext/runs/run_lookup.h"
#include "styledtext/styles/named_styles.h"

namespace ruvi {
namespace {

constexpr uint64_t kBold = 1;
constexpr uint64_t kItalic = 2;
constexpr int64_t kQuoteIndent = 36;

struct ClassRow {
  HtmlClass htmlClass;
  // Also the key by which an existing style is looked up, so a changed name no longer finds the
  // style a document already holds.
  std::string_view name;
  int64_t points;
  bool ownFont;  // the class has a monospaced font of its own
  uint64_t attributes;
};

// In the order the set is made.
constexpr ClassRow kClasses[] = {
    {HtmlClass::Body, "HTML Body", 12, false, 0},
    {HtmlClass::PreTag, "HTML Pre-tag", 10, true, 0},
    {HtmlClass::Teletype, "HTML Teletype", 12, true, 0},
    {HtmlClass::Code, "HTML Code", 9, true, 0},
    {HtmlClass::CodeDef, "HTML Code Def", 9, true, kItalic},
    {HtmlClass::Var, "HTML Var", 12, false, kItalic},
    {HtmlClass::Blockquote, "HTML Blockquote", 12, false, 0},
    {HtmlClass::Address, "HTML Address", 12, false, kItalic},
    {HtmlClass::Cite, "HTML Cite", 12, false, kItalic},
    {HtmlClass::Heading1, "HTML Heading 1", 24, false, kBold},
    {HtmlClass::Heading2, "HTML Heading 2", 18, false, kBold},
    {HtmlClass::Heading3, "HTML Heading 3", 14, false, kBold},
    {HtmlClass::Heading4, "HTML Heading 4", 12, false, kBold},
    {HtmlClass::Heading5, "HTML Heading 5", 10, false, kBold},
    {HtmlClass::Heading6, "HTML Heading 6", 9, false, kBold},
};
constexpr std::string_view kMonospaced = "Monaco";

}  // namespace

std::string_view html_ClassName(HtmlClass htmlClass) {
  // The rows are not in enum order (Blockquote is 3 in the enum but stands in the seventh row), so
  // the row is searched for, not indexed.
  for (const ClassRow& row : kClasses) {
    if (row.htmlClass == htmlClass) return row.name;
  }
  return {};
}

int64_t MakeHTMLStyle(SteDocument& document, std::string_view name, HtmlClass htmlClass, uint64_t attributeBits,
                      int64_t points, std::string_view fontName, const SteParagraphRecord& paragraph) {
  // Indices start at 1, so 0 can mean that no style has this name.
  if (const int64_t existing = ste_FindNamedStyle(document, &name)) return existing;
  SteStyleRecord style = document.globals->defaultStyle;
  // The size is kept with 16 fraction bits: 12 points become 786432.
  style.pointSize = points << 16;
  ste_BitsToAttributes(attributeBits, style);
  style.auxValue15 = static_cast<int64_t>(htmlClass);
  SteFontRecord font;
  if (fontName.empty()) {
    font = document.globals->defaultFont;
  } else {
    ste_SetFontNameText(font.name, fontName);
  }
  return ste_AddNamedStyle(document, name, &style, &font, &paragraph);
}

int64_t MakeHTMLStyles(SteDocument& document, std::string_view fontName, HtmlStyleIds& ids) {
  // A copy, so the changes below leave the document's own first paragraph format alone.
  SteParagraphRecord paragraph =
      document.paragraphTable.empty() ? document.globals->defaultParagraph : document.paragraphTable[0];
  paragraph.leftIndent = paragraph.firstIndent = 0;
  paragraph.useCount = 0;
  int64_t last = 0;
  for (const ClassRow& row : kClasses) {
    // Indexed by class number, not by row, so the order of the table can change without moving the
    // ids.
    int64_t& id = ids[static_cast<size_t>(row.htmlClass)];
    const bool heading = row.htmlClass >= HtmlClass::Heading1;
    const int level = static_cast<int>(row.htmlClass) - static_cast<int>(HtmlClass::Heading1) + 1;
    // Only levels 1 to 4 are stored: Heading4 gives 12 - 9 + 1 = 4, while Heading5 and Heading6
    // get 0 like body text.
    paragraph.paraWord6 = heading && level <= 4 ? static_cast<int16_t>(level) : 0;
    if (row.htmlClass == HtmlClass::Blockquote) paragraph.leftIndent = kQuoteIndent;
    if (id == 0) {
      id = MakeHTMLStyle(document, row.name, row.htmlClass, row.attributes, row.points,
                         row.ownFont ? kMonospaced : fontName, paragraph);
    }
    // The record is shared by all rows, so the quotation's indent must be cleared before the next
    // one.
    paragraph.leftIndent = 0;
    last = id;
  }
  return last;
}

int64_t ste_HeadingLevelAt(SteDocument& document, int64_t offset) {
  const SteParagraphRecord& paragraph = ste_ParagraphFormatAtOffset(document, offset);
  // The paragraph's own level wins over any style, and a table counts as no heading whatever its
  // level field holds.
  if (paragraph.paraWord6 > 0 || paragraph.isTable()) return paragraph.isTable() ? 0 : paragraph.paraWord6;
  const SteStyleRecord style = ste_StyleAtOffset(document, offset);
  if (style.namedStyleIndex <= 0) return 0;
  SteParagraphRecord named;
  ste_GetNamedStyle(document, style.namedStyleIndex, nullptr, nullptr, &named);
  if (named.paraWord6 <= 0) return 0;
  const bool pageHeading = style.auxValue15 >= static_cast<int64_t>(HtmlClass::Heading1) &&
                           style.auxValue15 <= static_cast<int64_t>(HtmlClass::Heading6);
  // The last position of the paragraph, but never one before `offset`.
  const int64_t last = std::max(ste_NextParagraphStart(document, offset) - 1, offset);
  // A style of class Heading2 (10) gives its level 2 even over a whole paragraph; another named
  // style with a level gives it only if the paragraph ends in a different named style.
  return pageHeading || ste_StyleAtOffset(document, last).namedStyleIndex != style.namedStyleIndex ? named.paraWord6
                                                                                                   : 0;
}

}  // namespace ruvi
