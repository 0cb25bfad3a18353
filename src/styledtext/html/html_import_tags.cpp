// What each tag does to the document being imported: structure, styles, links and tables, and how their
// attribute values read.
#include "styledtext/html/html_import_filter.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <iterator>
#include <utility>

#include "platform/text/text.h"
#include "styledtext/blocks/block_table.h"
#include "styledtext/document/document.h"
#include "styledtext/embedded/embed_record.h"
#include "styledtext/engine/globals.h"
#include "styledtext/formats/characters.h"
#include "styledtext/formats/filter_helpers.h"
#include "styledtext/html/html_styles.h"
#include "styledtext/html/list_marks.h"
#include "styledtext/links/links.h"
#include "styledtext/styles/named_styles.h"
#include "styledtext/tables/tables.h"
#include "styledtext/view/layout_bridge.h"

namespace ruvi {
namespace {

constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;
constexpr uint8_t kTab = 9;
constexpr int64_t kMaxColumns = 32;
constexpr int64_t kMaxRowSpan = 0xFFFF;
constexpr int64_t kMaxStylePoints = 1000;  // the largest font size a style's own length gives, in points

// A table's border width as the row's border flags: the same line on each of the four sides, a byte a side. Widths
// from 3 up are kept 2 higher, as the hypertext writer reads them back.
int64_t borderOnEverySide(int64_t width) {
  if (width <= 0) return 0;
  const int64_t side = width <= 2 ? width : std::min<int64_t>(width + 2, 7);
  return side * 0x01010101;
}

int64_t parseNumber(std::string_view text) {
  size_t at = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative || (!text.empty() && text[0] == '+')) ++at;
  int64_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
    value = std::min<int64_t>(value * 10 + (text[at] - '0'), 0xFFFFFF);
  if (at < text.size() && text[at] == '%') return -value;  // percentages are negative
  return negative ? -value : value;
}

// A list's start or an item's value, as a browser reads it: blanks, a sign and at least one digit, whatever follows;
// none for anything else, which leaves the count as it is.
std::optional<int64_t> listNumber(std::string_view text) {
  while (!text.empty() && (text[0] == ' ' || text[0] == '\t' || text[0] == '\n' || text[0] == '\r' || text[0] == '\f'))
    text.remove_prefix(1);
  const size_t digit = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (digit >= text.size() || text[digit] < '0' || text[digit] > '9') return std::nullopt;
  int64_t number = 0;
  for (size_t at = digit; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
    number = std::min<int64_t>(number * 10 + (text[at] - '0'), 30000);
  return text[0] == '-' ? -number : number;
}

std::optional<uint32_t> parseHex(std::string_view text) {
  if (text.empty()) return std::nullopt;
  uint32_t value = 0;
  for (const char c : text) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    value = (value << 4 | static_cast<uint32_t>(digit)) & 0xFFFFFF;
  }
  return value;
}

SteColor styleColor(uint32_t rgb) {
  auto channel = [](uint32_t c) { return static_cast<uint16_t>(c == 0 ? 0 : c * 256 + 255); };
  return {channel(rgb >> 16 & 0xFF), channel(rgb >> 8 & 0xFF), channel(rgb & 0xFF), 0};
}

// A value with red in the low byte; black is kept apart from "no colour".
int64_t cellColor(uint32_t rgb) {
  const int64_t packed = (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | int64_t{rgb & 0xFF} << 16;
  return packed == 0 ? 0x010101 : packed;
}

}  // namespace

void SteHTMLImportFilter::applyNamedStyle(size_t which, bool style, bool font, bool paragraph, bool keepColor) {
  SteStyleRecord named;
  SteFontRecord namedFont;
  SteParagraphRecord namedParagraph;
  const int64_t index = styleIds_[which];
  if (index < 1 || index > ste_GetNamedStyleCount(workingDocument())) return;
  ste_GetNamedStyle(workingDocument(), index, &named, &namedFont, &namedParagraph);
  if (style) {
    const SteColor color = baseStyle_.textColor;
    baseStyle_ = named;
    if (keepColor) baseStyle_.textColor = color;
  } else if (font) {
    // A tag that takes only its style's font still shows the faces of its style over those of the text around it,
    // as a browser shows a citation, a variable or an address in italics.
    baseStyle_.pointSize = named.pointSize;
    for (size_t i = 0; i < baseStyle_.attributes.size(); ++i) {
      if (named.attributes[i] != 0) baseStyle_.attributes[i] = named.attributes[i];
    }
  }
  if (font) baseFont_ = namedFont;
  if (paragraph) {
    paragraph_.leftIndent = namedParagraph.leftIndent;
    paragraph_.paraWord6 = namedParagraph.paraWord6;
  }
}

void SteHTMLImportFilter::setSize(int16_t index) {
  sizeIndex_ = std::clamp<int16_t>(index, 1, 7);
  baseStyle_.pointSize = kHtmlSizeTable[sizeIndex_ - 1] << 16;
}

std::optional<int16_t> SteHTMLImportFilter::sizeFrom(std::string_view value, int16_t base) const {
  while (!value.empty() && (value[0] == ' ' || value[0] == '\t' || value[0] == '\n' || value[0] == '\r'))
    value.remove_prefix(1);
  const bool relative = !value.empty() && (value[0] == '+' || value[0] == '-');
  // A value with no digits after its blanks and sign gives no size, as a browser ignores it: the text keeps its size.
  const size_t digit = relative ? 1 : 0;
  if (digit >= value.size() || value[digit] < '0' || value[digit] > '9') return std::nullopt;
  const auto n = static_cast<int16_t>(std::clamp<int64_t>(parseNumber(value), -100, 100));
  return std::clamp<int16_t>(relative ? static_cast<int16_t>(base + n) : n, 1, 7);
}

std::optional<uint32_t> SteHTMLImportFilter::rgbFrom(std::string_view value) {
  std::string word(value);
  std::transform(word.begin(), word.end(), word.begin(), txt_ToLowerAscii);
  std::optional<uint32_t> rgb;
  if (!word.empty() && word[0] == '#') {
    const std::string_view digits = std::string_view(word).substr(1);
    rgb = parseHex(digits).value_or(0);
    // #rgb, as pages write it, stands for #rrggbb.
    if (digits.size() == 3 && parseHex(digits)) {
      const uint32_t v = *rgb;
      rgb = (v >> 8 & 0xF) * 0x110000 | (v >> 4 & 0xF) * 0x1100 | (v & 0xF) * 0x11;
    }
    // Four or five digits are the first of rrggbb, the rest taken as 0, as a browser reads them: #FF800 is orange.
    if ((digits.size() == 4 || digits.size() == 5) && parseHex(digits)) *rgb <<= 4 * (6 - digits.size());
  } else if (const auto named = html_ColorByName(word)) {
    rgb = named;
  } else {
    rgb = parseHex(word);
  }
  if (!rgb) AddImportNote(kHtmlNoteColor, textPosition(), textPosition(), value, true);
  return rgb;
}

std::optional<SteColor> SteHTMLImportFilter::colorFrom(std::string_view value) {
  const auto rgb = rgbFrom(value);
  return rgb ? styleColor(*rgb) : SteColor();
}

// Helpers named by what the tags do.

void SteHTMLImportFilter::flush() {
  if (outputWaiting()) FlushText();
  currentStyle_ = baseStyle_;
  currentFont_ = baseFont_;
}

void SteHTMLImportFilter::applyParagraph(SteParagraphRecord& paragraph, int64_t position) {
  markInForce_ = (paragraph.formatFlags & kParagraphMarkWidth) != 0;
  ApplyParagraph(paragraph, position, false);
}

void SteHTMLImportFilter::lineEnd() {
  settleClosingBreak();
  endLineText();
  OutputChar(lineEndChar_);
  // A list item's mark is its first line's: the lines after a line end in the item, a paragraph's or a block's in it
  // too, are the item's without a mark of their own.
  if (markInForce_ && tableStack_.empty() && (paragraph_.formatFlags & kParagraphMarkWidth) == 0)
    applyParagraph(paragraph_, -1);
}

void SteHTMLImportFilter::markWrittenInCell() {
  // The mark is text of the cell: an item after it, though nothing filled this one, begins a line of its own.
  cellHasText_ = true;
  anythingImported_ = true;
  cellMarkEnd_ = textPosition();
  cellMarkDepth_ = listDepth_;
}

void SteHTMLImportFilter::lineEndUnlessAtStart() {
  settleClosingBreak();
  // A cell's start is a line's start: a line end there, after its tab or the row before, would be an empty first line.
  if (!tableStack_.empty() && !cellHasText_) return;
  if (outputWaiting() ? lastOutput_ != lineEndChar_ : anythingImported_ && lastOutput_ != lineEndChar_) lineEnd();
}

void SteHTMLImportFilter::closeBlockLine() {
  const bool atLineStart =
      outputWaiting() ? lastOutput_ == lineEndChar_ : !anythingImported_ || lastOutput_ == lineEndChar_;
  if (atLineStart && !closingBreakOwed_) {
    paragraphEnd();
    return;
  }
  // The paragraph ends as it stands now, whatever the tags before the next text do to the paragraph being built; a
  // block closed after another ends the same line, with the format its closing leaves.
  closingBreakOwed_ = true;
  owedParagraph_ = paragraph_;
  paragraph_.formatFlags &= ~(kParagraphMarkWidth | kHtmlClearBreak);
}

void SteHTMLImportFilter::closeBlockWithBlankLine() {
  closeBlockLine();
  blankLineOwed_ = true;
}

void SteHTMLImportFilter::settleClosingBreak() {
  const bool blank = std::exchange(blankLineOwed_, false);
  std::optional<SteParagraphRecord> after = std::exchange(paragraphAfterOwed_, std::nullopt);
  const int64_t before = textPosition();
  if (std::exchange(closingBreakOwed_, false)) {
    lineEndUnlessAtStart();
    endLineText();
    applyParagraph(owedParagraph_, -1);
  }
  if (blank) blankLine();
  if (after) {
    endLineText();
    applyParagraph(*after, -1);
  }
  // An anchor opened after the closed block, with nothing in it yet, begins on the line that the block's end begins.
  if (linkOpen_ && linkStart_ == before && outputAtLinkOpen_ == before) linkStart_ = outputAtLinkOpen_ = textPosition();
}

void SteHTMLImportFilter::blankLine() {
  if (!anythingImported_) return;
  settleClosingBreak();
  // The line feed that a block closed in a cell owes is the first of the two, not one more before them.
  if (!tableStack_.empty() && std::exchange(pendingLineFeed_, false)) lineEnd();
  if (lastOutput_ != lineEndChar_) lineEnd();
  // The empty line of an empty item that ends a list is the item's, not the blank line after the list.
  if (!(lastOutput_ == lineEndChar_ && outputBefore_ == lineEndChar_) || textPosition() == emptyItemEnd_) lineEnd();
}

void SteHTMLImportFilter::paragraphEnd() {
  if (!tableStack_.empty()) return;
  settleClosingBreak();
  endLineText();
  applyParagraph(paragraph_, -1);
  // A cleared break holds for the one paragraph end after it.
  paragraph_.formatFlags &= ~kHtmlClearBreak;
}

void SteHTMLImportFilter::alignWaitingItem() {
  // The item's format waits for its first text; it goes again with the alignment, and with the item's mark, which
  // the first going took from the paragraph being built.
  paragraph_.formatFlags |= kParagraphMarkWidth;
  paragraphEnd();
}

void SteHTMLImportFilter::pushStyle() { styleStack_.push_back({baseStyle_, baseFont_, sizeIndex_}); }

void SteHTMLImportFilter::popStyle() {
  if (styleStack_.empty()) return;
  baseStyle_ = styleStack_.back().style;
  baseFont_ = styleStack_.back().font;
  sizeIndex_ = styleStack_.back().sizeIndex;
  styleStack_.pop_back();
}

void SteHTMLImportFilter::pushIndents() {
  indentStack_.push_back({paragraph_.leftIndent, paragraph_.firstIndent, paragraph_.rightIndent});
}

bool SteHTMLImportFilter::restoreIndents() {
  if (indentStack_.empty()) return false;
  paragraph_.leftIndent = indentStack_.back().left;
  paragraph_.firstIndent = indentStack_.back().first;
  paragraph_.rightIndent = indentStack_.back().right;
  return true;
}

void SteHTMLImportFilter::popIndents() {
  if (restoreIndents()) indentStack_.pop_back();
}

void SteHTMLImportFilter::closeParagraphsOfBlock() {
  // A paragraph that a block holds ends with the block, as a browser ends it: the alignment it kept goes with it.
  if (paragraphsAtBlock_.empty()) return;
  while (openParagraphs_ > paragraphsAtBlock_.back()) {
    --openParagraphs_;
    endParagraphFill();
    popAlignment();
  }
  paragraphsAtBlock_.pop_back();
}

bool SteHTMLImportFilter::endParagraphFill() {
  const std::optional<int64_t> around = std::exchange(fillAroundParagraph_, std::nullopt);
  if (!around || *around == paragraph_.tableBlock[kTableShading]) return false;
  paragraph_.tableBlock[kTableShading] = *around;
  return true;
}

void SteHTMLImportFilter::popAlignment() {
  if (alignmentStack_.empty()) return;
  paragraph_.alignment = alignmentStack_.back();
  alignmentStack_.pop_back();
}

void SteHTMLImportFilter::indentInCell() {
  constexpr int64_t kSpaceWidth = 7;
  for (int64_t i = 0; i < paragraph_.leftIndent / kSpaceWidth; ++i) OutputChar(' ');
}

void SteHTMLImportFilter::indentForDepth(int64_t depth) {
  restoreIndents();
  paragraph_.leftIndent += std::max<int64_t>(depth, 0) * kHtmlIndentStep;
}

int16_t SteHTMLImportFilter::styleChangeAnswer() {
  styleChanged_ = styleChanged_ || !(baseStyle_ == currentStyle_);
  fontChanged_ = fontChanged_ || !(baseFont_ == currentFont_);
  if (outputWaiting()) return (styleChanged_ || fontChanged_) ? 1 : 0;
  currentStyle_ = baseStyle_;
  currentFont_ = baseFont_;
  return 0;
}

int16_t SteHTMLImportFilter::handleTag(const HtmlTag& tag) {
  int16_t answer = 0;
  int16_t id = 0;
  switch (tag.group) {
    case HtmlGroup::Structure:
      answer = structureTag(tag);
      // A script or a title has no place in the text.
      if (tag.code != static_cast<int16_t>(HtmlStructureTag::Script) &&
          tag.code != static_cast<int16_t>(HtmlStructureTag::Title))
        id = static_cast<int16_t>(HtmlStructureAttr::Id);
      break;
    case HtmlGroup::Style:
      answer = styleTag(tag);
      id = static_cast<int16_t>(HtmlStyleAttr::Id);
      break;
    case HtmlGroup::Link: return (importFlags_ & kImportLinks) != 0 ? linkTag(tag) : 0;
    case HtmlGroup::Table:
      answer = tableTag(tag);
      id = static_cast<int16_t>(HtmlObjectAttr::Id);
      break;
    case HtmlGroup::None: break;
  }
  // A block or a face that a page marks by its id, as converters mark each heading, names the place where its text
  // begins, after the line ends the tag made, as an anchor's name does; the flush asked for keeps it from the next.
  if (id != 0 && !tag.closing && namePlace(tag.find(id))) answer |= 1;
  return answer;
}

bool SteHTMLImportFilter::namePlace(const HtmlAttribute* name) {
  if (!name || name->value.empty() || (importFlags_ & kImportLinks) == 0 || targetLinkPending_) return false;
  pendingTargetLink_ = targetTemplate_;
  pendingTargetLink_.start = pendingTargetLink_.end = textPosition();
  pendingTargetLink_.currentStyle = pendingTargetLink_.normalStyle = targetLinkStyles_[0];
  pendingTargetLink_.data = kSteImportedTargetData;
  pendingTargetLink_.text = name->value;
  targetLinkPending_ = true;
  return true;
}

void SteHTMLImportFilter::alignCellAtItsStart(int16_t alignment) {
  TableState& state = tableStack_.back();
  if (state.cell <= 0) return;
  int64_t& kind = state.paragraph.tabs[static_cast<size_t>(state.cell - 1)].tabKind;
  kind = (kind & ~int64_t{0xFF}) | (alignment + 1);
}

int16_t SteHTMLImportFilter::structureTag(const HtmlTag& tag) {
  using T = HtmlStructureTag;
  using A = HtmlStructureAttr;
  const bool closing = tag.code < 0;
  const auto which = static_cast<T>(closing ? -tag.code : tag.code);
  auto attr = [&](A a) { return tag.find(static_cast<int16_t>(a)); };
  const bool inTable = !tableStack_.empty();
  auto listKind = [](T t) -> int16_t {
    switch (t) {
      case T::Ul: return kHtmlListUnordered;
      case T::Ol: return kHtmlListOrdered;
      case T::Dir: return kHtmlListDirectory;
      case T::Menu: return kHtmlListMenu;
      default: return kHtmlListDefinitions;
    }
  };
  switch (which) {
    case T::Basefont:
      if (!closing) {
        if (const auto* size = attr(A::Size))
          baseSizeIndex_ = sizeFrom(size->value, baseSizeIndex_).value_or(baseSizeIndex_);
        setSize(baseSizeIndex_);
        return styleChangeAnswer();
      }
      return 0;
    case T::Body:
      if (closing) {
        bodyClosed_ = true;
        return 0;
      }
      if (const auto* text = attr(A::Text)) {
        if (const auto color = colorFrom(text->value)) baseStyle_.textColor = *color;
      }
      if (const auto* background = attr(A::Background)) {
        AddImportNote(kHtmlNoteBackground, textPosition(), textPosition(), background->value, false);
      }
      if (const auto* bg = attr(A::Bgcolor); bg && (importFlags_ & kImportHtmlBodyColor) != 0) {
        if (const auto color = colorFrom(bg->value)) workingDocument().backColor = *color;
      }
      // The page's colours of its links: normal, active and visited, each underlined.
      for (const auto& [attribute, state] : {std::pair{A::Link, 0}, std::pair{A::Alink, 1}, std::pair{A::Vlink, 2}}) {
        const auto* given = attr(attribute);
        const auto color = given ? colorFrom(given->value) : std::nullopt;
        if (color) {
          sourceLinkStyles_[static_cast<size_t>(state)] =
              ste_MakeLinkStyle(workingDocument(), *color, kSteLinkUnderline, SteLinkColorUse::Text);
        }
      }
      return styleChangeAnswer();
    case T::Br:
      if (closing) return 0;
      if (attr(A::Clear)) paragraph_.formatFlags |= kHtmlClearBreak;
      lineEnd();
      return 1;
    case T::Ul:
    case T::Ol:
    case T::Dir:
    case T::Menu:
    case T::Dl: {
      int64_t& depth = which == T::Dl ? definitionDepth_ : listDepth_;
      if (!closing) {
        // An item that opens with a list is a line of its own that shows the item's mark, the list under it, as a
        // word processor reads such a page: each line has one mark, and the items after it count it.
        if (which != T::Dl && itemWaiting_ && markInForce_ && !inTable) {
          settleClosingBreak();
          OutputChar(lineEndChar_);
          itemWaiting_ = false;
        }
        if (which == T::Dl) {
          lineEndUnlessAtStart();
        } else if (!inTable && listDepth_ == 0 && definitionDepth_ == 0) {
          blankLine();
        }
        if (which == T::Ol) AddImportNote(kHtmlNoteOrderedList, textPosition(), textPosition(), {}, true);
        flush();
        ++depth;
        pushIndents();
        // Each list stands one step in from the item that holds it, so that a level is its indent's count of
        // steps, as the export reads it back.
        if (which != T::Dl) indentForDepth(1);
        enclosingListKinds_.push_back(paragraph_.paraWord3);
        enclosingDefinitionBits_.push_back(paragraph_.paraValue4 & kHtmlDefinitionBits);
        itemCounts_.push_back(0);
        // An ordered list may begin at another number than 1, as converters write a list that a paragraph
        // interrupts: its items count on from the number before it.
        const auto* start = which == T::Ol ? attr(A::Start) : nullptr;
        const auto first = start ? listNumber(start->value) : std::nullopt;
        numbersBefore_.push_back(first ? *first - 1 : 0);
        // Letters or roman figures, as the page's type says; figures otherwise.
        const auto* type = which == T::Ol ? attr(A::Type) : nullptr;
        const bool lettered =
            type && type->value.size() == 1 && std::string_view("aAiI").find(type->value[0]) != std::string_view::npos;
        // A reversed list counts down, from its start where it gives one. In a cell, where its numbers are written
        // as its items come, one without a start counts down from its number of items, which reading the table
        // ahead counted.
        const bool reversed = which == T::Ol && attr(A::Reversed);
        const bool counted = which == T::Ol && inTable && nextCellList_ < cellListItems_.size();
        const int64_t items = counted ? cellListItems_[nextCellList_++] : 0;
        if (reversed && !first && counted) numbersBefore_.back() = items - 1;
        numberStyles_.push_back((lettered ? type->value[0] : 0) | (reversed ? kHtmlListReversed : 0) |
                                (reversed && (first || counted) ? kHtmlNumberGiven : 0));
        paragraph_.paraWord3 = listKind(which);
        if (which != T::Dl) itemFills_.emplace_back();
        if (!inTable) paragraphEnd();
      } else {
        // An item that nothing filled, the list's last, is an empty line of its own that shows its mark, as an
        // item that nothing filled before another is. Its line end holds its format: a list that ends the page with
        // one ends its text with an empty line more.
        if (which != T::Dl && itemWaiting_ && markInForce_ && !inTable) {
          settleClosingBreak();
          OutputChar(lineEndChar_);
          itemWaiting_ = false;
          emptyItemEnd_ = textPosition();
        }
        flush();
        // The last item's fill ends with its list.
        if (which != T::Dl && !itemFills_.empty()) {
          if (const auto around = itemFills_.back()) paragraph_.tableBlock[kTableShading] = *around;
          itemFills_.pop_back();
        }
        if (depth > 0) --depth;
        popIndents();
        if (!enclosingListKinds_.empty()) {
          paragraph_.paraWord3 = enclosingListKinds_.back();
          enclosingListKinds_.pop_back();
        }
        if (!enclosingDefinitionBits_.empty()) {
          paragraph_.paraValue4 = (paragraph_.paraValue4 & ~kHtmlDefinitionBits) | enclosingDefinitionBits_.back();
          enclosingDefinitionBits_.pop_back();
        }
        if (!itemCounts_.empty()) itemCounts_.pop_back();
        if (!numbersBefore_.empty()) numbersBefore_.pop_back();
        if (!numberStyles_.empty()) numberStyles_.pop_back();
        // A definition list inside a list's item leaves the item's list open around the words after it, at the
        // item's level, and the other way about: the kind goes only when no list of either sort is open.
        if (listDepth_ == 0 && definitionDepth_ == 0) paragraph_.paraWord3 = kHtmlListNone;
        // After a definition list, the level is the item's that holds it, if any.
        paragraph_.paraWord4 = static_cast<int16_t>(which == T::Dl ? listDepth_ : depth);
        if (!inTable) {
          // The line end after a list, and the empty line after the outermost, are owed as a closed block's line
          // end is: a list that ends the page ends its text with its last item.
          if (depth == 0) {
            closeBlockWithBlankLine();
          } else {
            closeBlockLine();
          }
        } else if (cellHasText_) {
          // In a cell the words after a list begin a line of their own, and do not run into its last item.
          pendingLineFeed_ = true;
        }
      }
      return 1;
    }
    case T::Li:
      if (closing || listDepth_ == 0) return 0;
      // An item that nothing filled is an empty line of its own, which shows its mark, as a browser shows it.
      if (itemWaiting_ && markInForce_ && !inTable) {
        settleClosingBreak();
        OutputChar(lineEndChar_);
      }
      flush();
      indentForDepth(1);
      if (!itemCounts_.empty()) ++itemCounts_.back();
      // An item whose own style gives a background is filled with it up to the next item or its list's end, as a
      // word processor writes a shaded item; the fill of the item before ends here.
      if (!itemFills_.empty() && !inTable) {
        if (const auto around = std::exchange(itemFills_.back(), std::nullopt))
          paragraph_.tableBlock[kTableShading] = *around;
        if (tag.highlight) {
          itemFills_.back() = paragraph_.tableBlock[kTableShading];
          paragraph_.tableBlock[kTableShading] = cellColor(*tag.highlight);
        }
      }
      if (!inTable) {
        paragraph_.formatFlags |= kParagraphMarkWidth;
        // The first item of a list that begins at another number keeps the number before it, which the items after
        // it count on from.
        // It begins the count, so that a list right after another at its level, as two in one item, counts anew.
        const bool first = !itemCounts_.empty() && itemCounts_.back() == 1;
        paragraph_.paraWord5 = static_cast<int16_t>(first ? numbersBefore_.back() : 0);
        const int64_t numbering = numberStyles_.empty() ? 0 : numberStyles_.back();
        paragraph_.paraValue4 =
            (numbering & ~kHtmlNumberGiven) | (paragraph_.paraValue4 & (kHtmlQuotationDepth | kHtmlDefinitionBits));
        if (first && paragraph_.paraWord3 == kHtmlListOrdered)
          paragraph_.paraValue4 |= kHtmlListBegins | (numbering & kHtmlNumberGiven);
        // An item given its own number keeps the number before it too; the items after it count on from it.
        const auto* value = attr(A::Value);
        if (const auto number = value ? listNumber(value->value) : std::nullopt;
            number && paragraph_.paraWord3 == kHtmlListOrdered) {
          paragraph_.paraWord5 = static_cast<int16_t>(*number - 1);
          paragraph_.paraValue4 |= kHtmlNumberGiven;
        }
        paragraph_.paraWord4 = static_cast<int16_t>(listDepth_);
        paragraphEnd();
        itemWaiting_ = true;
      } else {
        // Inside a cell the list is drawn: blanks worth the indent, then the mark of the depth, or the item's number
        // in an ordered list, as a page shows it. The item's line end is also the one that a block closed before it
        // owes, which would otherwise come with the item's first word and leave its mark alone on a line.
        // A list that opens an item goes on on the item's line, after its mark, as a page shows it.
        if (cellHasText_ && !(textPosition() == cellMarkEnd_ && listDepth_ > cellMarkDepth_)) lineEndUnlessAtStart();
        pendingLineFeed_ = false;
        indentInCell();
        if (paragraph_.paraWord3 == kHtmlListOrdered && !itemCounts_.empty()) {
          // An item given its own number takes it, and the items after it count on from it; the number is written
          // as the list's type says.
          // A reversed list counts down from its start, or from its number of items.
          int64_t& numbering = numberStyles_.back();
          const int64_t count = itemCounts_.back();
          const auto* value = attr(A::Value);
          if (const auto number = value ? listNumber(value->value) : std::nullopt) {
            const int64_t given = *number;
            numbersBefore_.back() = (numbering & kHtmlListReversed) != 0 ? given - 2 + count : given - count;
            numbering |= kHtmlNumberGiven;
          }
          const bool down = (numbering & kHtmlListReversed) != 0 && (numbering & kHtmlNumberGiven) != 0;
          const int64_t number = down ? numbersBefore_.back() + 2 - count : count + numbersBefore_.back();
          OutputString(ste_ListNumberText(number, numbering & kHtmlNumberStyle) + ". ");
          markWrittenInCell();
          return 1;
        }
        const auto& bullet = bullets_[static_cast<size_t>(std::clamp<int64_t>(listDepth_, 1, 4) - 1)];
        if (bullet) {
          FlushText();
          ste_PrepareEmbedStyle(workingDocument(), 0, bullet, 0, 0, 0, currentStyle_, false);
          OutputChar('[');
          OutputChar(']');
          styleChanged_ = true;
          markWrittenInCell();
        }
      }
      return 1;
    case T::Hr: {
      if (closing) return 0;
      if (attr(A::Clear)) paragraph_.formatFlags |= kHtmlClearBreak;
      // A cell's start is a line's start: a line end there, after its tab, would be an empty line above the rule.
      if (!inTable || cellHasText_) lineEndUnlessAtStart();
      flush();
      const auto* size = attr(A::Size);
      int64_t rule = std::clamp<int64_t>(size ? parseNumber(size->value) - 2 : 1, 1, 7);
      if (attr(A::Noshade)) rule = -std::clamp<int64_t>(size ? parseNumber(size->value) : 1, 1, 7);
      currentStyle_.attributes[kAttrNotDrawn] = static_cast<int16_t>(rule);
      styleChanged_ = true;
      OutputChar('-');
      lineEnd();
      FlushText();
      currentStyle_.attributes[kAttrNotDrawn] = 0;
      styleChanged_ = true;
      return 1;
    }
    case T::Listing:
      if (!closing) {
        rawMode_ = keepWhiteSpace_ = true;
        rawTag_ = tag.name;
        if (!inTable) {
          flush();
          paragraphEnd();
        } else {
          lineEnd();
        }
        pushStyle();
        applyNamedStyle(static_cast<size_t>(HtmlClass::Code), true, true, false, true);
        return styleChangeAnswer();
      }
      RestoreOutput();
      rawMode_ = keepWhiteSpace_ = false;
      lineEnd();
      flush();
      popStyle();
      setSize(baseSizeIndex_);
      return 1;
    case T::P:
      if (!closing) {
        if (openParagraphs_ > 0) {
          const int16_t open = paragraph_.alignment;
          popAlignment();
          const bool fillEnds = endParagraphFill();
          // The paragraph ends here, as a reader ends it, so the blank line after it has the alignment and the fill
          // it leaves.
          if ((paragraph_.alignment != open || fillEnds) && !inTable && !itemWaiting_ && !attr(A::Clear)) {
            lineEndUnlessAtStart();
            paragraphEnd();
          }
        }
        alignmentStack_.push_back(paragraph_.alignment);
        ++openParagraphs_;
        if (attr(A::Clear)) {
          paragraph_.formatFlags |= kHtmlClearBreak;
          lineEnd();
        } else if ((!inTable || cellHasText_) && !itemWaiting_) {
          blankLine();
        }
        flush();
        // A paragraph whose own style gives a background is filled with it, as a word processor writes a shaded one.
        if (tag.highlight && !inTable) {
          fillAroundParagraph_ = paragraph_.tableBlock[kTableShading];
          paragraph_.tableBlock[kTableShading] = cellColor(*tag.highlight);
        }
        if (const auto* align = attr(A::Align)) {
          paragraph_.alignment = html_AlignValue(align->value);
          // A paragraph that begins a cell's words aligns the cell, as a browser aligns them: the row has no
          // alignment of its own lines, and a word processor writes a column of figures as right-aligned paragraphs.
          if (inTable && !cellHasText_) alignCellAtItsStart(paragraph_.alignment);
        }
        // A paragraph that opens a list item is the item's own: the item keeps its mark, and takes the paragraph's
        // alignment.
        if (!inTable && !itemWaiting_) paragraphEnd();
        if (!inTable && itemWaiting_ && attr(A::Align)) alignWaitingItem();
        return 1;
      }
      if (openParagraphs_ > 0) {
        --openParagraphs_;
        popAlignment();
        endParagraphFill();
      }
      if (!inTable) {
        flush();
        closeBlockLine();
      }
      return 1;
    case T::Script:
      if (!closing) skipContent("script");
      return 0;
    case T::Title:
      if (!closing) {
        // A picture's title is read as a title is, so that its words stay out of the text, and then let go.
        pictureTitle_ = pictureDepth_ > 0;
        if (pictureTitle_) pageTitle_ = title_;
        title_.clear();
        collectingTitle_ = true;
      } else if (collectingTitle_) {
        endTitle();
      }
      return 0;
    case T::Html:
      if (closing) bodyClosed_ = true;
      return 0;
    case T::Head:
      if (closing && collectingTitle_) endTitle();
      return 0;
    default: return 0;
  }
}

// The first face of a comma-separated list that is installed becomes the font; each one passed over is noted.
// When none is, the first name stays the font's, and the text is drawn in the default font under that name.
void SteHTMLImportFilter::chooseFace(std::string_view names) {
  // The families a list names last for a browser to choose from, as a mail program's fixed width font is written
  // ("monospace, monospace"): the page's own monospaced font, and its serif font. Any other family is the text's own.
  constexpr std::pair<std::string_view, std::string_view> kGenericFamilies[] = {{"monospace", "Monaco"},
                                                                                {"serif", "Times"}};
  std::string_view first;
  while (!names.empty()) {
    const size_t comma = std::min(names.find(','), names.size());
    std::string_view name = names.substr(0, comma);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    names.remove_prefix(std::min(comma + 1, names.size()));
    for (const auto& [generic, family] : kGenericFamilies) {
      if (std::equal(name.begin(), name.end(), generic.begin(), generic.end(),
                     [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }))
        name = family;
    }
    SteFontRecord font;
    ste_SetFontNameText(font.name, name);
    if (tmb_FontAvailable(workingDocument(), font, false)) {
      baseFont_ = font;
      SteDocument& document = workingDocument();
      if (document.hooks.FontInitHook) document.hooks.FontInitHook(document, baseFont_);
      return;
    }
    AddImportNote(kHtmlNoteFont, textPosition(), textPosition(), name, true);
    if (first.empty()) first = name;
  }
  if (!first.empty()) ste_SetFontNameText(baseFont_.name, first);
}

int16_t SteHTMLImportFilter::styleTag(const HtmlTag& tag) {
  using T = HtmlStyleTag;
  using A = HtmlStyleAttr;
  const bool closing = tag.code < 0;
  const auto which = static_cast<T>(closing ? -tag.code : tag.code);
  const bool inTable = !tableStack_.empty();
  auto& attributes = baseStyle_.attributes;
  const int16_t on = closing ? 0 : -1;
  bool asked = false;
  auto classTag = [&](HtmlClass htmlClass, bool style, bool keepSize) {
    flush();
    if (!closing) {
      pushStyle();
      const int64_t size = baseStyle_.pointSize;
      applyNamedStyle(static_cast<size_t>(htmlClass), style, true, false, true);
      if (keepSize) baseStyle_.pointSize = size;
    } else {
      popStyle();
    }
  };
  // A closing face tag gives back the face its opening tag found; one that no tag opened turns the face off.
  // A face tag whose own style takes the face away, as a word processor's bold tag around words of normal weight,
  // leaves the words without it.
  auto face = [&](size_t attribute, std::optional<bool> given = std::nullopt) {
    if (!closing) {
      faceStack_.push_back({attribute, attributes[attribute]});
      attributes[attribute] = given.value_or(true) ? on : int16_t{0};
      return;
    }
    const auto open = std::find_if(faceStack_.rbegin(), faceStack_.rend(),
                                   [&](const FaceEntry& entry) { return entry.attribute == attribute; });
    if (open == faceStack_.rend()) {
      attributes[attribute] = on;
      return;
    }
    attributes[attribute] = open->before;
    faceStack_.erase(std::next(open).base());
  };
  switch (which) {
    case T::B:
    case T::Strong: face(kAttrBold, tag.bold); break;
    case T::I:
    case T::Em: face(kAttrItalic, tag.italic); break;
    case T::U: face(kAttrUnderline); break;
    case T::S:
    case T::Del:
    case T::Strike: face(kAttrStrikethrough); break;
    case T::Sub:
    case T::Sup:
      if (!closing) {
        pushStyle();
        attributes[which == T::Sub ? kAttrSubscript : kAttrSuperscript] = kPageShiftPercent;
        attributes[which == T::Sub ? kAttrSuperscript : kAttrSubscript] = 0;
        baseStyle_.auxWord5 = kShiftInPercent;
      } else {
        popStyle();
      }
      break;
    case T::Big:
    case T::Small:
      if (!closing) {
        sizeStack_.push_back({sizeIndex_, baseStyle_.pointSize});
        setSize(static_cast<int16_t>(sizeIndex_ + (which == T::Big ? 1 : -1)));
      } else if (!sizeStack_.empty()) {
        sizeIndex_ = sizeStack_.back().sizeIndex;
        baseStyle_.pointSize = sizeStack_.back().pointSize;
        sizeStack_.pop_back();
      }
      break;
    case T::Font:
      if (!closing) {
        pushStyle();
        ++openFonts_;
        if (const auto* size = tag.find(static_cast<int16_t>(A::Size))) {
          if (const auto index = sizeFrom(size->value, baseSizeIndex_)) setSize(*index);
        }
        // A size its own style gives in a length is that size, whole points, its step the nearest.
        if (tag.points && tag.find(static_cast<int16_t>(A::Size)))
          baseStyle_.pointSize = std::clamp<int64_t>(std::llround(*tag.points), 1, kMaxStylePoints) << 16;
        if (const auto* face = tag.find(static_cast<int16_t>(A::Face))) chooseFace(face->value);
        if (const auto* color = tag.find(static_cast<int16_t>(A::Color))) {
          if (const auto c = colorFrom(color->value)) baseStyle_.textColor = *c;
        }
        if (tag.highlight) {
          baseStyle_.backColor = styleColor(*tag.highlight);
          baseStyle_.backColor.spare = kSteHighlightMark;
        }
        // The faces its own style gives, which its closing tag takes back with the rest.
        const std::pair<const std::optional<bool>&, size_t> faces[] = {{tag.bold, kAttrBold},
                                                                       {tag.italic, kAttrItalic},
                                                                       {tag.underline, kAttrUnderline},
                                                                       {tag.struck, kAttrStrikethrough}};
        for (const auto& [given, attribute] : faces) {
          if (given) attributes[attribute] = *given ? int16_t{-1} : int16_t{0};
        }
        // Raised or lowered as a superscript or subscript tag does.
        if (tag.shift) {
          attributes[kAttrSuperscript] = *tag.shift > 0 ? kPageShiftPercent : int16_t{0};
          attributes[kAttrSubscript] = *tag.shift < 0 ? kPageShiftPercent : int16_t{0};
          baseStyle_.auxWord5 = kShiftInPercent;
        }
      } else if (openFonts_ > 0) {
        --openFonts_;
        popStyle();
        asked = true;
      }
      break;
    case T::Address: classTag(HtmlClass::Address, false, false); break;
    case T::Code: classTag(HtmlClass::Code, false, false); break;
    case T::Cite: classTag(HtmlClass::Cite, false, false); break;
    case T::Var: classTag(HtmlClass::Var, false, true); break;
    // A defined term and teletype words stand inside their sentence, which goes on after them on the same line and
    // with its alignment.
    case T::Dfn: classTag(HtmlClass::CodeDef, false, false); break;
    case T::Tt: classTag(HtmlClass::Teletype, false, false); break;
    case T::H1:
    case T::H2:
    case T::H3:
    case T::H4:
    case T::H5:
    case T::H6: {
      const auto level = static_cast<size_t>(static_cast<int>(which) - static_cast<int>(T::H1));
      if (!closing) {
        if (anythingImported_ && !(inTable && !cellHasText_)) blankLine();
        flush();
        pushStyle();
        alignmentStack_.push_back(paragraph_.alignment);
        applyNamedStyle(static_cast<size_t>(HtmlClass::Heading1) + level, true, true, false, true);
        // A heading whose own style gives a background is filled with it, as a paragraph is, up to its closing tag.
        headingFills_.push_back(std::nullopt);
        if (tag.highlight && !inTable) {
          headingFills_.back() = paragraph_.tableBlock[kTableShading];
          paragraph_.tableBlock[kTableShading] = cellColor(*tag.highlight);
          paragraphEnd();
        }
      } else {
        flush();
        popAlignment();
        if (!headingFills_.empty()) {
          if (const auto around = headingFills_.back()) paragraph_.tableBlock[kTableShading] = *around;
          headingFills_.pop_back();
        }
        popStyle();
        // The empty line after a heading is owed until something follows it; in a cell the line break is owed as a
        // block's is, so that a heading that ends the cell adds none.
        if (inTable) {
          if (cellHasText_) pendingLineFeed_ = true;
        } else {
          closeBlockWithBlankLine();
        }
      }
      break;
    }
    case T::Blockquote:
      if (!closing) {
        lineEndUnlessAtStart();
        flush();
        pushStyle();
        pushIndents();
        const SteStyleRecord kept = baseStyle_;
        const int64_t around = paragraph_.leftIndent;
        const int64_t lists = listDepth_ + definitionDepth_;
        // A quotation inside another, as a mail's reply levels, stands one indent further in, as a browser shows it;
        // in a list's item too, where the item's quotation holds it.
        const bool nested = !inTable && !quotationLists_.empty() && quotationLists_.back().lists == lists;
        // One in an item of a list that a quotation holds stands in both, a level deeper than the quotation around
        // the list, at that level's own indent, as a quotation in an item stands at its own.
        const bool inQuotedItem =
            !inTable && !nested && listDepth_ > 0 && !quotationLists_.empty() && quotationLists_.back().lists < lists;
        const int64_t depthBits = paragraph_.paraValue4 & kHtmlQuotationDepth;
        quotationLists_.push_back({lists, depthBits});
        applyNamedStyle(static_cast<size_t>(HtmlClass::Blockquote), true, true, !inTable, true);
        paragraph_.paraValue4 &= ~kHtmlQuotationDepth;
        if (nested || inQuotedItem) {
          const int64_t depth = std::min<int64_t>(std::max<int64_t>(html_QuotationDepth(depthBits), 1) + 1,
                                                  kHtmlQuotationDepth >> kHtmlQuotationShift);
          paragraph_.leftIndent = nested ? paragraph_.leftIndent + around : paragraph_.leftIndent * depth;
          paragraph_.paraValue4 |= depth << kHtmlQuotationShift;
        } else if (!inTable) {
          paragraph_.paraValue4 |= int64_t{1} << kHtmlQuotationShift;
        }
        baseStyle_.backColor = kept.backColor;
        baseStyle_.attributes = kept.attributes;
        // A quotation that opens a list item is the item's first line, and shows its mark.
        if (itemWaiting_ && !inTable) paragraph_.formatFlags |= kParagraphMarkWidth;
        // A quotation whose own style gives a background is filled with it up to its closing tag, the quotations
        // inside it too, as a division is.
        quotationFills_.push_back(std::nullopt);
        if (tag.highlight && !inTable) {
          quotationFills_.back() = paragraph_.tableBlock[kTableShading];
          paragraph_.tableBlock[kTableShading] = cellColor(*tag.highlight);
        }
        paragraphEnd();
      } else {
        flush();
        if (!quotationFills_.empty()) {
          if (const auto around = quotationFills_.back()) paragraph_.tableBlock[kTableShading] = *around;
          quotationFills_.pop_back();
        }
        popStyle();
        paragraph_.alignment = 0;
        flush();
        popIndents();
        if (!quotationLists_.empty()) {
          paragraph_.paraValue4 = (paragraph_.paraValue4 & ~kHtmlQuotationDepth) | quotationLists_.back().depthBits;
          quotationLists_.pop_back();
        }
        // Its line end is owed, as a closed block's is: a quotation that ends the page ends the text, and one that
        // ends a cell adds no empty line to it, while words after it in the cell begin a line of their own.
        if (!inTable) {
          closeBlockLine();
        } else if (cellHasText_) {
          pendingLineFeed_ = true;
        }
      }
      break;
    case T::Pre:
      if (!closing) {
        keepWhiteSpace_ = true;
        preOpened_ = true;
        // The block begins a line of its own, as a browser shows it; at the start of the page, or after the empty
        // line that a heading or a list ends with, it adds no empty line of its own.
        settleClosingBreak();
        // One that opens a list item begins on the item's own line.
        if (inTable ? cellHasText_
                    : anythingImported_ && !(lastOutput_ == lineEndChar_ && outputBefore_ == lineEndChar_) &&
                          !(itemWaiting_ && lastOutput_ == lineEndChar_)) {
          lineEnd();
        }
        flush();
        // Its lines are no list items of their own: the item's mark stays with the line that the item began, the
        // block's first line when the block opens the item.
        if (!inTable && anythingImported_ && lastOutput_ == lineEndChar_) {
          if (itemWaiting_) paragraph_.formatFlags |= kParagraphMarkWidth;
          paragraphEnd();
        }
        pushStyle();
        applyNamedStyle(static_cast<size_t>(HtmlClass::PreTag), true, true, false, true);
        asked = true;
      } else {
        flush();
        // In a cell the line break is owed, as a block's is, so that a block that ends the cell adds none.
        if (!inTable) {
          lineEnd();
        } else if (cellHasText_) {
          pendingLineFeed_ = true;
        }
        keepWhiteSpace_ = false;
        popStyle();
        styleChanged_ = true;
        flush();
      }
      break;
    case T::Center:
      if (!inTable) {
        flush();
        if (!closing) {
          alignmentStack_.push_back(paragraph_.alignment);
          paragraphsAtBlock_.push_back(openParagraphs_);
          paragraph_.alignment = kAlignCentre;
          // One that opens a list item centres the item, which keeps its mark.
          if (itemWaiting_) {
            alignWaitingItem();
            break;
          }
        } else {
          closeParagraphsOfBlock();
          popAlignment();
          // A block closed just before it owes its line end, which it leaves to what follows: the line after the
          // block takes the alignment from here, and none is added where the page ends.
          if (closingBreakOwed_) {
            paragraphAfterOwed_ = paragraph_;
            break;
          }
        }
        paragraphEnd();
      } else {
        // In a cell it centres the cell when it begins the cell's words, at the cell's own level: one after other
        // words, or in a table inside the cell, centres only its own lines in a browser, which the cell has no
        // alignment for. It is a block of the cell's lines, whose line break is owed until something visible
        // follows, so that a cell it begins or ends gains no empty line.
        if (!closing && !cellHasText_) alignCellAtItsStart(kAlignCentre);
        if (cellHasText_) pendingLineFeed_ = true;
      }
      break;
    case T::Dd:
    case T::Dt:
      if (!closing) {
        flush();
        // A term stands at the indent its list began at and a definition a step in, at every depth, as a browser
        // shows a definition list inside a definition.
        indentForDepth(which == T::Dd ? 1 : 0);
        paragraph_.paraValue4 = (paragraph_.paraValue4 & ~kHtmlDefinitionBits) |
                                (std::min<int64_t>(definitionDepth_, kHtmlDefinitionDepth >> kHtmlDefinitionShift)
                                 << kHtmlDefinitionShift) |
                                (which == T::Dt ? kHtmlDefinitionTerm : 0);
        if (inTable) {
          // A term and its definition are lines of the cell.
          if (cellHasText_) lineEndUnlessAtStart();
          indentInCell();
        }
        paragraphEnd();
      }
      break;
    case T::Nobr:
      if (closing) {
        baseStyle_.classFlags &= ~uint64_t{0x2};
      } else {
        baseStyle_.classFlags |= 0x2;
      }
      break;
    case T::Blink: break;
  }
  if (!closing && !inTable) {
    if (const auto* align = tag.find(static_cast<int16_t>(A::Align))) {
      flush();
      paragraph_.alignment = html_AlignValue(align->value);
      paragraphEnd();
    }
  }
  const int16_t answer = styleChangeAnswer();
  return static_cast<int16_t>(answer | (asked ? 1 : 0));
}

namespace {

// The name of the place an anchor marks: its name, or its id, as newer pages write it.
const HtmlAttribute* placeName(const HtmlTag& tag) {
  if (const HtmlAttribute* name = tag.find(static_cast<int16_t>(HtmlObjectAttr::Name))) return name;
  return tag.find(static_cast<int16_t>(HtmlObjectAttr::Id));
}

}  // namespace

void SteHTMLImportFilter::closeLink(int64_t at) {
  linkOpen_ = false;
  const HtmlAttribute* href = linkTag_.find(static_cast<int16_t>(HtmlObjectAttr::Href));
  const HtmlAttribute* name = placeName(linkTag_);
  // An anchor that both leads somewhere and names its place, as a note's mark that its note leads back to, is both.
  if (name) {
    pendingTargetLink_ = targetTemplate_;
    pendingTargetLink_.start = linkStart_;
    pendingTargetLink_.end = at;
    pendingTargetLink_.currentStyle = pendingTargetLink_.normalStyle = targetLinkStyles_[0];
    pendingTargetLink_.data = kSteImportedTargetData;
    pendingTargetLink_.text = name->value;
    targetLinkPending_ = true;
  }
  if (href && at > linkStart_) {
    // An anchor around no text, as converters put one before each line of a code block, is nothing to click: were it
    // made, the flush would give it the text before it and that text would lead to the next line.
    SteLinkRecord link = sourceTemplate_;
    link.start = linkStart_;
    link.end = at;
    link.currentStyle = link.normalStyle = sourceLinkStyles_[0];
    link.activeStyle = sourceLinkStyles_[1];
    link.visitedStyle = sourceLinkStyles_[2];
    link.kind = kSteLinkKindPlain;
    link.data = kSteImportedSourceData;
    // The address as the page writes it, its escapes kept: decoded, a query's %26 would split it, a %2F would
    // add a folder and a %25 would stand for another escape, and another program would follow another address.
    link.text = href->value;
    if (!link.text.empty() && link.text[0] == '#') link.kind = kSteLinkKindInDocument;
    // A page writes a link again in each run of faces, cell or block its text goes through, so an anchor that goes
    // on where one to the same address ended is the rest of that link.
    if (!ContinueSourceLink(link)) {
      pendingSourceLink_ = std::move(link);
      sourceLinkPending_ = true;
    }
  }
}

int16_t SteHTMLImportFilter::blockBreak(const HtmlTag& tag) {
  // Alignment is a paragraph's, which cells and the title have none of.
  const bool aligns = !tag.closing && tag.blockAlignment >= 0 && tableStack_.empty() && !collectingTitle_;
  const bool fills = !tag.closing && tag.blockBackground && tableStack_.empty() && !collectingTitle_;
  if (!tag.closing) {
    blockAligned_.push_back(aligns);
    blockFilled_.push_back(fills ? std::optional(paragraph_.tableBlock[kTableShading]) : std::nullopt);
    paragraphsAtBlock_.push_back(openParagraphs_);
  } else if (!blockAligned_.empty()) {
    closeParagraphsOfBlock();
    if (blockAligned_.back()) popAlignment();
    blockAligned_.pop_back();
  }
  // The fill around the block comes back with its closing tag, as its alignment does.
  if (tag.closing && !blockFilled_.empty()) {
    if (const auto around = blockFilled_.back()) paragraph_.tableBlock[kTableShading] = *around;
    blockFilled_.pop_back();
  }
  const auto align = [&] {
    if (fills) paragraph_.tableBlock[kTableShading] = cellColor(*tag.blockBackground);
    if (!aligns) return;
    alignmentStack_.push_back(paragraph_.alignment);
    paragraph_.alignment = tag.blockAlignment;
  };
  if (collectingTitle_ || itemWaiting_) {
    align();
    // A block that opens a list item aligns the item.
    if ((aligns || fills) && itemWaiting_) alignWaitingItem();
    return 0;
  }
  if (!tableStack_.empty()) {
    // Inside a cell the break is owed until something visible follows, so that a block at the cell's end adds none.
    if (cellHasText_) pendingLineFeed_ = true;
    return 0;
  }
  flush();
  if (tag.closing) {
    closeBlockLine();
  } else {
    lineEndUnlessAtStart();
    align();
    paragraphEnd();
  }
  return 1;
}

int16_t SteHTMLImportFilter::linkTag(const HtmlTag& tag) {
  const bool closing = tag.code < 0;
  const auto which = static_cast<HtmlLinkTag>(closing ? -tag.code : tag.code);
  if (which == HtmlLinkTag::Img) return 1;
  if (!closing) {
    if (linkOpen_) {
      const bool nothingSince = textPosition() == outputAtLinkOpen_;
      if (nothingSince && (placeName(tag) != nullptr) == (placeName(linkTag_) != nullptr)) {
        linkOpen_ = false;
      } else {
        // An anchor left open, as older pages leave each of a row of links, ends where the next one begins.
        closeLink(textPosition());
        linkOpen_ = true;
        linkStart_ = outputAtLinkOpen_ = textPosition();
        linkTag_ = tag;
        return 1;
      }
    }
    linkOpen_ = true;
    linkStart_ = outputAtLinkOpen_ = textPosition();
    linkTag_ = tag;
    return 0;
  }
  if (!linkOpen_) return 0;
  closeLink(textPosition());
  return 1;
}

void SteHTMLImportFilter::RowCoverage::nextRow() {
  for (size_t c = 0; c < kColumns; ++c) {
    covered[c] = rowsLeft[c] > 0;
    if (covered[c]) --rowsLeft[c];
  }
}

int64_t SteHTMLImportFilter::RowCoverage::freeFrom(int64_t column) const {
  while (column < kMaxColumns && covered[static_cast<size_t>(column)]) ++column;
  return column;
}

void SteHTMLImportFilter::RowCoverage::cover(int64_t column, int64_t span, int64_t rows) {
  for (int64_t c = column; c < std::min(column + span, kMaxColumns); ++c)
    rowsLeft[static_cast<size_t>(c)] = std::max(rowsLeft[static_cast<size_t>(c)], rows - 1);
}

int64_t SteHTMLImportFilter::RowCoverage::coveredEnd() const {
  for (size_t c = kColumns; c > 0; --c) {
    if (covered[c - 1]) return static_cast<int64_t>(c);
  }
  return 0;
}

// A table's, a row's or a cell's colour: its own style's background, which a browser takes over the bgcolor
// attribute, as mail programs and online word processors write a cell's shading.
std::optional<uint32_t> SteHTMLImportFilter::backgroundOf(const HtmlTag& tag) {
  if (tag.highlight || tag.noBackground) return tag.highlight;
  const HtmlAttribute* bg = tag.find(static_cast<int16_t>(HtmlObjectAttr::Bgcolor));
  return bg ? rgbFrom(bg->value) : std::nullopt;
}

SteHTMLImportFilter::TableRecord SteHTMLImportFilter::tableRecordOf(const HtmlTag& tag) {
  using A = HtmlObjectAttr;
  const auto attr = [&](A a) { return tag.find(static_cast<int16_t>(a)); };
  TableRecord record;
  if (const auto* border = attr(A::Border)) record.border = border->value.empty() ? 1 : parseNumber(border->value);
  if (const auto* padding = attr(A::Cellpadding)) record.padding = parseNumber(padding->value);
  if (const auto* spacing = attr(A::Cellspacing)) record.spacing = parseNumber(spacing->value);
  if (const auto* width = attr(A::Width)) record.width = parseNumber(width->value);
  if (const auto* align = attr(A::Align)) record.alignment = html_AlignValue(align->value);
  if (const auto rgb = backgroundOf(tag)) record.background = cellColor(*rgb);
  return record;
}

void SteHTMLImportFilter::prescanTable() {
  // Reads ahead to the closing table tag, keeping what it reads, to learn each table's column count before its rows
  // are read; then the bytes are read again.
  prescanning_ = true;
  source_.StartCapture();
  std::vector<size_t> open = {tables_.size() - 1};
  std::vector<int64_t> rowCells = {0};
  std::vector<RowCoverage> coverage(1);
  auto spanOf = [](const HtmlTag& tag, HtmlObjectAttr attribute, int64_t most) {
    const auto* span = tag.find(static_cast<int16_t>(attribute));
    return span ? std::clamp<int64_t>(parseNumber(span->value), 1, most) : int64_t{1};
  };
  auto rowEnd = [&] { return std::max(rowCells.back(), coverage.back().coveredEnd()); };
  // The lists open as the table is read ahead: an ordered list's place among the lists counted, or none.
  std::vector<std::optional<size_t>> lists;
  uint8_t byte = 0;
  const bool keptRaw = rawMode_;
  rawMode_ = false;
  while (!open.empty() && ReadChar(byte) == 0) {
    if (byte != '<') continue;
    const auto tag = readTag();
    // A script's words are no markup, as the import itself passes over them, nor are a listing's, which the import
    // copies as text: their tags open no cells or lists.
    if (tag && tag->group == HtmlGroup::Structure &&
        (tag->code == static_cast<int16_t>(HtmlStructureTag::Script) ||
         tag->code == static_cast<int16_t>(HtmlStructureTag::Listing))) {
      skipContent(tag->name);
      continue;
    }
    if (tag && tag->group == HtmlGroup::Structure) {
      const auto which = static_cast<HtmlStructureTag>(std::abs(tag->code));
      const bool list = which == HtmlStructureTag::Ol || which == HtmlStructureTag::Ul ||
                        which == HtmlStructureTag::Dir || which == HtmlStructureTag::Menu;
      if (list && tag->code > 0) {
        std::optional<size_t> place;
        if (which == HtmlStructureTag::Ol) {
          place = cellListItems_.size();
          cellListItems_.push_back(0);
        }
        lists.push_back(place);
      } else if (list && !lists.empty()) {
        lists.pop_back();
      } else if (which == HtmlStructureTag::Li && tag->code > 0 && !lists.empty() && lists.back()) {
        ++cellListItems_[*lists.back()];
      }
      continue;
    }
    if (!tag || tag->group != HtmlGroup::Table) continue;
    const auto which = static_cast<HtmlTableTag>(std::abs(tag->code));
    TableRecord& table = tables_[open.back()];
    if (which == HtmlTableTag::Table) {
      if (tag->code > 0) {
        tables_.push_back(tableRecordOf(*tag));
        open.push_back(tables_.size() - 1);
        rowCells.push_back(0);
        coverage.emplace_back();
      } else {
        table.columns = std::max(table.columns, rowEnd());
        open.pop_back();
        rowCells.pop_back();
        coverage.pop_back();
      }
    } else if ((which == HtmlTableTag::Tr || which == HtmlTableTag::Caption) && tag->code > 0) {
      table.columns = std::max(table.columns, rowEnd());
      rowCells.back() = which == HtmlTableTag::Caption ? 1 : 0;
      coverage.back().nextRow();
    } else if ((which == HtmlTableTag::Td || which == HtmlTableTag::Th) && tag->code > 0) {
      const int64_t column = coverage.back().freeFrom(rowCells.back());
      const int64_t span = spanOf(*tag, HtmlObjectAttr::Colspan, kMaxColumns);
      coverage.back().cover(column, span, spanOf(*tag, HtmlObjectAttr::Rowspan, kMaxRowSpan));
      rowCells.back() = column + span;
    }
  }
  rawMode_ = keptRaw;
  for (TableRecord& table : tables_) table.columns = std::min(table.columns, kMaxColumns);
  ReplayBytes(std::nullopt);
  prescanning_ = false;
}

void SteHTMLImportFilter::openRow(TableState& state) {
  state.rowOpen = true;
  state.rowStart = textPosition();
  state.column = 0;
  state.cell = 0;
  state.coverage.nextRow();
}

void SteHTMLImportFilter::openLooseRow(TableState& state) {
  openRow(state);
  state.paragraph.tabs[0].tabKind = state.cellAlignment;
  state.column = state.cell = 1;  // its one cell
}

// A cell, and a line still waiting to be inserted, ends at its last visible character, as a browser shows it: the
// blank that the line end after a closing tag reads as would otherwise end every cell of a table written a cell a
// line, and every paragraph in such a cell.
void SteHTMLImportFilter::endLineText() {
  if (keepWhiteSpace_ || output_.empty() || output_.back() != ' ') return;
  output_.pop_back();
  --outputTotal_;
  lastOutput_ = outputBefore_;
  outputBefore_ = output_.size() >= 2 ? static_cast<uint8_t>(output_[output_.size() - 2]) : 0;
}

void SteHTMLImportFilter::describeColumns(TableState& state, int64_t span, int64_t width) {
  TableRecord& table = tables_[state.record];
  for (int64_t k = 0; k < span && state.describedColumns < kMaxColumns; ++k)
    table.columnWidths[static_cast<size_t>(state.describedColumns++)] = width;
}

void SteHTMLImportFilter::endColumnGroup(TableState& state) {
  if (!std::exchange(state.groupOpen, false)) return;
  if (!std::exchange(state.groupHasCols, false)) describeColumns(state, state.groupSpan, state.groupWidth);
}

int64_t SteHTMLImportFilter::widthInPoints(int64_t width, const TableRecord& table) {
  if (width >= 0) return std::min<int64_t>(width, 0xFFFF);
  const int64_t text = ste_TextAreaWidth(workingDocument());
  const int64_t whole = table.width > 0 ? table.width : table.width < 0 ? text * -table.width / 100 : text;
  return std::min<int64_t>(whole * std::min<int64_t>(-width, 100) / 100, 0xFFFF);
}

// A link that a cell opens and leaves open ends with the cell, as a browser ends it; one open around the table goes on.
void SteHTMLImportFilter::closeLinkOfRow(const TableState& state) {
  if (linkOpen_ && linkStart_ >= state.rowStart) closeLink(textPosition());
}

// A cell whose own style keeps blanks (white-space pre) keeps them up to its end, as a paragraph does; the next cell,
// the row's end or the cell's closing tag gives back what was kept before it.
void SteHTMLImportFilter::endCellBlanks(TableState& state) {
  if (const auto kept = std::exchange(state.cellBlanksBefore, std::nullopt)) keepWhiteSpace_ = *kept;
}

void SteHTMLImportFilter::endRow() {
  if (tableStack_.empty() || !tableStack_.back().rowOpen) return;
  endLineText();
  TableState& state = tableStack_.back();
  closeLinkOfRow(state);
  const TableRecord& table = tables_[state.record];
  // Empty cells for the columns the row left out; a row without cells has its first.
  if (state.cell == 0) state.paragraph.tabs[0].tabKind = state.cellAlignment;
  state.cell = std::max<int64_t>(state.cell, 1);
  for (int64_t column = std::max<int64_t>(state.column, 1); column < table.columns; ++column) {
    OutputChar(kTab);
    if (state.cell < kMaxColumns) state.paragraph.tabs[static_cast<size_t>(state.cell++)].tabKind = state.cellAlignment;
  }
  endCellBlanks(state);
  OutputChar(kCr);
  // The row's format goes out with its closing break, before what follows the row can set another. Its tabs hold
  // its cells, one each, whatever columns a cell spans.
  state.paragraph.tableBlock[kTableColumns] = std::max<int64_t>(table.columns, 1);
  state.paragraph.tableBlock[kTableId] = state.id;
  state.paragraph.tabCount = static_cast<int16_t>(std::min<int64_t>(state.cell, kMaxColumns));
  state.paragraph.tableBlock[kTableBorderFlags] = borderOnEverySide(table.border);
  state.paragraph.tableBlock[kTableShading] = state.rowBackground != 0 ? state.rowBackground : table.background;
  state.paragraph.alignment = table.alignment;
  applyParagraph(state.paragraph, state.rowStart);
  flush();
  state.rowOpen = false;
  state.column = 0;
  state.paragraph.tabs = {};
  state.cellAlignment = 1;
  state.rowBackground = 0;
  cellHasText_ = pendingLineFeed_ = false;
}

void SteHTMLImportFilter::closeTable() {
  endRow();
  tables_[tableStack_.back().record].end = textPosition();
  openFonts_ = tableStack_.back().openFontsAround;
  for (size_t i = tableStack_.back().spansAround; i < spanLooks_.size(); ++i) spanLooks_[i].looked = false;
  openBlocks_.resize(std::min(openBlocks_.size(), tableStack_.back().blocksAround));
  tableStack_.pop_back();
  if (!nestedAround_.empty() && nestedAround_.size() >= tableStack_.size()) {
    // The cell around a nested table goes on after it, on a line of its own; a link left open in the table ends
    // with it.
    if (linkOpen_) closeLink(textPosition());
    const bool anchored = EndNestedText();
    NestedSurroundings around = std::move(nestedAround_.back());
    nestedAround_.pop_back();
    baseStyle_ = around.text.baseStyle;
    baseFont_ = around.text.baseFont;
    sizeIndex_ = around.text.sizeIndex;
    paragraph_ = around.text.paragraph;
    styleStack_ = std::move(around.text.styleStack);
    sizeStack_ = std::move(around.text.sizeStack);
    indentStack_ = std::move(around.text.indentStack);
    listDepth_ = around.text.listDepth;
    definitionDepth_ = around.text.definitionDepth;
    faceStack_ = std::move(around.text.faceStack);
    cellContent_ = around.cellContent;
    cellColumn_ = around.cellColumn;
    openParagraphs_ = around.openParagraphs;
    // An empty table leaves nothing, not even a line.
    cellHasText_ = anchored || around.cellHasText;
    pendingLineFeed_ = anchored;
    if (around.link) {
      linkOpen_ = true;
      linkStart_ = outputAtLinkOpen_ = textPosition();
      linkTag_ = std::move(*around.link);
    }
    return;
  }
  if (tableStack_.empty()) {
    lineEndChar_ = kCr;
    baseStyle_ = aroundTable_.baseStyle;
    baseFont_ = aroundTable_.baseFont;
    sizeIndex_ = aroundTable_.sizeIndex;
    paragraph_ = aroundTable_.paragraph;
    styleStack_ = std::move(aroundTable_.styleStack);
    sizeStack_ = std::move(aroundTable_.sizeStack);
    indentStack_ = std::move(aroundTable_.indentStack);
    listDepth_ = aroundTable_.listDepth;
    definitionDepth_ = aroundTable_.definitionDepth;
    faceStack_ = std::move(aroundTable_.faceStack);
    paragraph_.tableBlock = {};
    paragraph_.tabs = {};
    paragraph_.tabCount = 0;
    applyParagraph(paragraph_, -1);
  }
}

int16_t SteHTMLImportFilter::tableTag(const HtmlTag& tag) {
  using T = HtmlTableTag;
  using A = HtmlObjectAttr;
  const bool closing = tag.code < 0;
  const auto which = static_cast<T>(closing ? -tag.code : tag.code);
  auto attr = [&](A a) { return tag.find(static_cast<int16_t>(a)); };
  if (prescanning_) return 0;
  switch (which) {
    case T::Table: {
      if (!closing) {
        // A table in a cell is nested text of the cell, a line of its own among the cell's lines; the cell's faces,
        // lists and paragraph wait for what follows it.
        const bool nested = !tableStack_.empty();
        if (nested) {
          TableState& around = tableStack_.back();
          if (!around.rowOpen) {
            openLooseRow(around);
          } else if (around.cell == 0) {
            around.paragraph.tabs[0].tabKind = around.cellAlignment;
            around.column = around.cell = 1;
          }
          settleClosingBreak();
          endLineText();
          // A link open around the table holds the words before it and those after it, in the cell's text.
          const bool linkAround = std::exchange(linkOpen_, false);
          if (linkAround) closeLink(textPosition());
          if (cellHasText_ && lastOutput_ != kLf) OutputChar(kLf);
          nestedAround_.push_back({{baseStyle_, baseFont_, sizeIndex_, paragraph_, styleStack_, sizeStack_,
                                    indentStack_, listDepth_, definitionDepth_, faceStack_},
                                   cellContent_,
                                   cellColumn_,
                                   openParagraphs_,
                                   cellHasText_,
                                   linkAround ? std::optional<HtmlTag>(linkTag_) : std::nullopt});
          BeginNestedText();
        } else {
          lineEndUnlessAtStart();
        }
        flush();
        if (const auto* align = attr(A::Align)) {
          const int16_t value = html_AlignValue(align->value);
          if (value != kAlignCentre && value != kAlignRight) {
            AddImportNote(kHtmlNoteTableAlign, textPosition(), textPosition() + 2, {}, false);
          }
        }
        if (nextTable_ >= tables_.size()) {
          tables_.push_back(tableRecordOf(tag));
          prescanTable();
        }
        lineEndChar_ = kLf;
        if (tableStack_.empty()) {
          aroundTable_ = {baseStyle_, baseFont_,    sizeIndex_, paragraph_,       styleStack_,
                          sizeStack_, indentStack_, listDepth_, definitionDepth_, faceStack_};
        }
        TableState state;
        state.cellStyle = baseStyle_;
        state.cellFont = baseFont_;
        state.cellSizeIndex = sizeIndex_;
        state.openFontsAround = openFonts_;
        state.spansAround = spanLooks_.size();
        state.blocksAround = openBlocks_.size();
        state.record = nextTable_++;
        state.id = ste_NextUniqueId(workingDocument());
        tables_[state.record].start = textPosition();
        tables_[state.record].holder = workingDocument().currentSubRef;
        state.paragraph = paragraph_;
        // A table that opens a list item is the item's first line: its first row shows the item's mark.
        if (!nested && itemWaiting_) state.paragraph.formatFlags |= kParagraphMarkWidth;
        if (nested) {
          // Its rows stand in the cell, not in the indents of the text around the table.
          state.paragraph.leftIndent = state.paragraph.firstIndent = state.paragraph.rightIndent = 0;
          state.paragraph.tableBlock = {};
          state.paragraph.tabs = {};
          state.paragraph.tabCount = 0;
          state.paragraph.formatFlags &= ~(kParagraphMarkWidth | kHtmlClearBreak);
        }
        state.rowStart = textPosition();
        tableStack_.push_back(state);
        applyParagraph(paragraph_, -1);
        return 1;
      }
      if (tableStack_.empty()) return 0;
      closeTable();
      return 1;
    }
    case T::Caption:
      // The caption is a row of its own, so that its words are kept; text outside the rows is not. Its one cell
      // spans the table's columns and centres its words, as a browser shows a caption across the table.
      if (tableStack_.empty()) return 0;
      endRow();
      if (!closing) {
        TableState& state = tableStack_.back();
        openLooseRow(state);
        const int64_t columns = std::clamp<int64_t>(tables_[state.record].columns, 1, kMaxColumns);
        state.paragraph.tabs[0].tabKind = (html_AlignValue("center") + 1) | (columns > 1 ? columns << 24 : 0);
        state.column = columns;
      }
      return 1;
    case T::Col:
    case T::Colgroup: {
      if (tableStack_.empty()) return 0;
      TableState& state = tableStack_.back();
      const auto* span = attr(A::Span);
      const int64_t columns = span ? std::clamp<int64_t>(parseNumber(span->value), 1, kMaxColumns) : 1;
      // A relative width, "2*", is a share of what the others leave, as a column without a width has.
      const auto* given = attr(A::Width);
      const bool sized = given && !given->value.empty() && given->value.back() != '*';
      const int64_t width = sized ? parseNumber(given->value) : 0;
      if (which == T::Colgroup) {
        endColumnGroup(state);
        if (!closing) {
          state.groupOpen = true;
          state.groupSpan = columns;
          state.groupWidth = width;
        }
      } else if (!closing) {
        state.groupHasCols = state.groupOpen;
        describeColumns(state, columns, sized || !state.groupOpen ? width : state.groupWidth);
      }
      return 0;
    }
    case T::Tr:
      if (tableStack_.empty()) return 0;
      endColumnGroup(tableStack_.back());
      if (!closing) {
        endRow();
        TableState& state = tableStack_.back();
        openRow(state);
        // The row's alignment and colour go over the table's for its cells.
        state.cellAlignment = static_cast<int16_t>((attr(A::Align) ? html_AlignValue(attr(A::Align)->value) : 0) + 1);
        state.rowBackground = 0;
        if (const auto rgb = backgroundOf(tag)) state.rowBackground = cellColor(*rgb);
      } else {
        endRow();
      }
      return 1;
    case T::Td:
    case T::Th: {
      if (tableStack_.empty()) return 0;
      TableState& state = tableStack_.back();
      if (closing) {
        endCellBlanks(state);
        return 0;
      }
      endColumnGroup(state);
      if (!state.rowOpen) openRow(state);
      if (state.cell == 0 && textPosition() > state.rowStart) {
        // Words of the row before its first cell, which a browser shows before the table, are a row of their own.
        const int16_t alignment = state.cellAlignment;
        const int64_t background = state.rowBackground;
        state.column = state.cell = 1;
        state.paragraph.tabs[0].tabKind = alignment;
        endRow();
        openRow(state);
        state.cellAlignment = alignment;
        state.rowBackground = background;
      }
      endLineText();
      // A column that a cell above spans down into stays an empty cell of this row.
      for (const int64_t free = state.coverage.freeFrom(state.column); state.column < free; ++state.column) {
        if (state.column > 0) OutputChar(kTab);
        state.paragraph.tabs[static_cast<size_t>(state.cell++)].tabKind = state.cellAlignment;
      }
      if (state.column >= kMaxColumns) return 0;
      closeLinkOfRow(state);
      styleStack_.clear();
      sizeStack_.clear();
      indentStack_.clear();
      faceStack_.clear();
      listDepth_ = definitionDepth_ = 0;
      // A look that a tag in the cell before left open, as pages leave a font tag open at a cell's end, ends there,
      // as a browser shows it; the look around the table holds in every cell.
      baseStyle_ = state.cellStyle;
      baseFont_ = state.cellFont;
      sizeIndex_ = state.cellSizeIndex;
      openFonts_ = 0;
      // So do the spans and blocks left open there: their ends, if they come, end nothing more.
      for (size_t i = state.spansAround; i < spanLooks_.size(); ++i) spanLooks_[i].looked = false;
      openBlocks_.resize(std::min(openBlocks_.size(), state.blocksAround));
      const auto* span = attr(A::Colspan);
      const int64_t columns = span ? std::clamp<int64_t>(parseNumber(span->value), 1, kMaxColumns) : 1;
      if (const auto* rows = attr(A::Rowspan))
        state.coverage.cover(state.column, columns, std::clamp<int64_t>(parseNumber(rows->value), 1, kMaxRowSpan));
      if (state.column > 0) OutputChar(kTab);
      endCellBlanks(state);
      if (tag.keepsBlanks && !rawMode_) state.cellBlanksBefore = std::exchange(keepWhiteSpace_, *tag.keepsBlanks);
      SteTabRecord& cell = state.paragraph.tabs[static_cast<size_t>(state.cell++)];
      const int16_t alignment = attr(A::Align) ? html_AlignValue(attr(A::Align)->value) : state.cellAlignment - 1;
      cell.tabKind = (alignment + 1) | (columns > 1 ? columns << 24 : 0);
      const TableRecord& table = tables_[state.record];
      if (const auto* width = attr(A::Width)) {
        cell.tabPosition = widthInPoints(parseNumber(width->value), table);
      } else {
        // A cell without a width of its own is as wide as the col tags make the columns it spans, when they give
        // each a width.
        int64_t points = 0;
        for (int64_t c = state.column; c < state.column + columns; ++c) {
          const int64_t given = c < kMaxColumns ? table.columnWidths[static_cast<size_t>(c)] : 0;
          if (given == 0) {
            points = 0;
            break;
          }
          points += widthInPoints(given, table);
        }
        cell.tabPosition = std::min<int64_t>(points, 0xFFFF);
      }
      if (const auto rgb = backgroundOf(tag)) cell.tabRef = cellColor(*rgb);
      state.column += columns;
      cellContent_ = cellColumn_ = 0;
      cellHasText_ = pendingLineFeed_ = false;
      baseStyle_.attributes[kAttrBold] = which == T::Th ? -1 : 0;
      return styleChangeAnswer();
    }
  }
  return 0;
}

}  // namespace ruvi
