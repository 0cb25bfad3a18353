#include "styledtext/html/html_import_filter.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "platform/text/encoding.h"
#include "platform/text/text.h"
#include "styledtext/blocks/block_table.h"
#include "styledtext/document/document.h"
#include "styledtext/embedded/embed_record.h"
#include "styledtext/engine/globals.h"
#include "styledtext/filters/import_filter.h"
#include "styledtext/formats/characters.h"
#include "styledtext/formats/filter_helpers.h"
#include "styledtext/html/html_styles.h"
#include "styledtext/links/links.h"
#include "styledtext/runs/run_lookup.h"
#include "styledtext/runs/table_entries.h"
#include "styledtext/styles/named_styles.h"
#include "styledtext/subrefs/sub_ref.h"
#include "styledtext/tables/tables.h"
#include "styledtext/view/layout_bridge.h"

namespace ruvi {
namespace {

constexpr uint64_t kHtmlFeatures = 0x0F00050F;
constexpr size_t kLongestEntity = 30;
constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;
constexpr uint8_t kTab = 9;
constexpr int64_t kPreTabStop = 8;  // columns between the tab stops of preformatted text
constexpr std::string_view kStyleSheetTag = "style";
// Elements whose content is not text: a style sheet's rules, and a template's markup, which a page only copies.
constexpr std::string_view kTemplateTag = "template";
constexpr std::string_view kSkippedContentTags[] = {kStyleSheetTag, kTemplateTag};
constexpr std::string_view kQuotationTag = "q";
constexpr std::string_view kExampleTag = "xmp";
constexpr std::string_view kKeysTag = "kbd";
constexpr std::string_view kSampleTag = "samp";
// Marked words, which a browser draws on yellow unless their own style gives another background.
constexpr std::string_view kMarkTag = "mark";
constexpr uint32_t kMarkBackground = 0xFFFF00;
// An inline run of text that a page gives a look of its own in its style, as mail programs and word processors write
// every coloured or bold word.
constexpr std::string_view kSpanTag = "span";
constexpr std::string_view kPictureTag = "svg";
// The marks around an inline quotation, the outer pair and the pair of a quotation inside it.
constexpr std::string_view kQuotationMarks[2][2] = {{"\xE2\x80\x9C", "\xE2\x80\x9D"}, {"\xE2\x80\x98", "\xE2\x80\x99"}};
// The attribute that holds a tag's own style declarations; names in a tag are read in small letters.
constexpr std::string_view kInlineStyleAttribute = "style";
// The attributes whose values are the page's own words, as the normalised tag text has them before their '='.
constexpr std::string_view kCaseKeepingAttributes[] = {" href ", " id ", " name ", " type "};
constexpr SteColor kBodyBackground{0xCC00, 0xCC00, 0xCC00, 0};

bool isLetter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
uint8_t lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c; }

// A numbered character from 128 to 159 stands for a character of the Windows Latin code page, as pages of that
// code page write it; one that the code page lacks reads as a space, like one below 32. From 160 on, numbers are the
// characters' own.
char32_t numberedChar(uint32_t number) {
  constexpr uint32_t kFirstOwnNumber = 0xA0;
  if (number < 0x80 || number >= kFirstOwnNumber) return static_cast<char32_t>(number);
  const char byte = static_cast<char>(number);
  const auto text = txt_ToUtf8(std::string_view(&byte, 1), kCodePageWindowsLatin, Unconvertible::Fail);
  return text ? txt_DecodeScalar(*text).value_or(U' ') : U' ';
}

// Attribute values hold entities as text does.
std::string decodeEntities(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '&') {
      const size_t end = value.find(';', i);
      if (end != std::string_view::npos && end - i <= kLongestEntity) {
        const std::string_view name = value.substr(i + 1, end - i - 1);
        std::optional<char32_t> scalar;
        if (!name.empty() && name[0] == '#') {
          const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
          uint32_t number = 0;
          const auto [at, error] =
              std::from_chars(name.data() + (hex ? 2 : 1), name.data() + name.size(), number, hex ? 16 : 10);
          if (error == std::errc() && at == name.data() + name.size() && number > 0 && number <= 0x10FFFF &&
              (number < 0xD800 || number >= 0xE000)) {
            scalar = numberedChar(number);
          }
        } else {
          scalar = html_EntityChar(name);
        }
        if (scalar) {
          txt_AppendScalar(out, ste_IsNoncharacter(*scalar) ? U'\uFFFD' : *scalar);
          i = end;
          continue;
        }
      }
    }
    out += value[i];
  }
  return out;
}

// The tags of the groups at which a line ends, opening or closing; every block that no group handles ends one too.
struct LineEndingTag {
  HtmlGroup group;
  int16_t code;
};
constexpr LineEndingTag kLineEndingTags[] = {
    {HtmlGroup::Structure, static_cast<int16_t>(HtmlStructureTag::Br)},
    {HtmlGroup::Structure, static_cast<int16_t>(HtmlStructureTag::Dir)},
    {HtmlGroup::Structure, static_cast<int16_t>(HtmlStructureTag::Dl)},
    {HtmlGroup::Structure, static_cast<int16_t>(HtmlStructureTag::Hr)},
    {HtmlGroup::Structure, static_cast<int16_t>(HtmlStructureTag::Li)},
    {HtmlGroup::Structure, static_cast<int16_t>(HtmlStructureTag::Menu)},
    {HtmlGroup::Structure, static_cast<int16_t>(HtmlStructureTag::Ol)},
    {HtmlGroup::Structure, static_cast<int16_t>(HtmlStructureTag::P)},
    {HtmlGroup::Structure, static_cast<int16_t>(HtmlStructureTag::Ul)},
    {HtmlGroup::Style, static_cast<int16_t>(HtmlStyleTag::Blockquote)},
    {HtmlGroup::Style, static_cast<int16_t>(HtmlStyleTag::Center)},
    {HtmlGroup::Style, static_cast<int16_t>(HtmlStyleTag::Dd)},
    {HtmlGroup::Style, static_cast<int16_t>(HtmlStyleTag::Dt)},
    {HtmlGroup::Style, static_cast<int16_t>(HtmlStyleTag::H1)},
    {HtmlGroup::Style, static_cast<int16_t>(HtmlStyleTag::H2)},
    {HtmlGroup::Style, static_cast<int16_t>(HtmlStyleTag::H3)},
    {HtmlGroup::Style, static_cast<int16_t>(HtmlStyleTag::H4)},
    {HtmlGroup::Style, static_cast<int16_t>(HtmlStyleTag::H5)},
    {HtmlGroup::Style, static_cast<int16_t>(HtmlStyleTag::H6)},
    {HtmlGroup::Style, static_cast<int16_t>(HtmlStyleTag::Pre)},
};

bool endsLine(const HtmlTag& tag) {
  if (tag.block || tag.group == HtmlGroup::Table) return true;
  const int16_t code = tag.code < 0 ? static_cast<int16_t>(-tag.code) : tag.code;
  return std::any_of(std::begin(kLineEndingTags), std::end(kLineEndingTags),
                     [&](const LineEndingTag& row) { return row.group == tag.group && row.code == code; });
}

// The character set that a page's first bytes name: the charset of a meta tag, either its own attribute or the
// content type of an http-equiv, or the encoding of an XML declaration. UTF-8, ASCII and the Latin code pages are
// left to the reading of the bytes, which tells UTF-8 from the system's code page as browsers read such pages.
std::optional<CodePage> declaredCodePage(std::string_view block) {
  constexpr CodePage kReadByBytes[] = {kCodePageUtf8,     kCodePageWindowsLatin, kCodePageUtf16Little,
                                       kCodePageUtf16Big, kCodePageAscii,        kCodePageLatin1};
  const std::string text = txt_FoldCaseAscii(block);
  const auto nameAfter = [&](size_t at, size_t end) -> std::optional<CodePage> {
    while (at < end && (text[at] == ' ' || text[at] == '=' || text[at] == '"' || text[at] == '\'' ||
                        static_cast<uint8_t>(text[at]) < ' '))
      ++at;
    size_t stop = at;
    while (stop < end && (isLetter(static_cast<uint8_t>(text[stop])) || (text[stop] >= '0' && text[stop] <= '9') ||
                          text[stop] == '-' || text[stop] == '_' || text[stop] == '.' || text[stop] == ':'))
      ++stop;
    const auto page = txt_LookupCharset(std::string_view(text).substr(at, stop - at));
    if (!page || std::find(std::begin(kReadByBytes), std::end(kReadByBytes), *page) != std::end(kReadByBytes))
      return std::nullopt;
    return page;
  };
  // Where `name` is given a value within [at, end): just after its "=", else npos. The word in other text, as a
  // description's words, gives nothing.
  const auto valueOf = [&](std::string_view name, size_t at, size_t end) {
    for (size_t found = text.find(name, at); found < end; found = text.find(name, found + 1)) {
      size_t after = found + name.size();
      while (after < end && (text[after] == ' ' || static_cast<uint8_t>(text[after]) < ' ')) ++after;
      if (after < end && text[after] == '=') return after;
    }
    return std::string::npos;
  };
  if (text.starts_with("<?xml")) {
    const size_t end = std::min(text.find("?>"), text.size());
    const size_t encoding = valueOf("encoding", 0, end);
    if (encoding != std::string::npos) return nameAfter(encoding, end);
  }
  for (size_t at = text.find("<meta"); at != std::string::npos; at = text.find("<meta", at + 1)) {
    const size_t end = std::min(text.find('>', at), text.size());
    const size_t charset = valueOf("charset", at, end);
    if (charset != std::string::npos) return nameAfter(charset, end);
  }
  return std::nullopt;
}

// The columns of a table as its cells give them widths. A column is as wide as the widest of its cells that the page
// gives a width, in any row, and a cell over several columns that the page gives a width widens them to it, as a
// browser does.
// A table that a page gives a width narrower than the text is as wide as the page says, in points or as a share of the
// text, or as the widest of its rows whose cells the page gives widths, as a browser widens a table for the widths of
// its cells. The columns that no cell gives a width share what the others leave of the table, and where all have one
// they widen in proportion. Every cell then has a width of its own, its columns', so the table keeps its width when
// the text's changes. In any other table, the cells of the columns that a spanning cell widened take those widths, and
// the others keep theirs.
void sizeTable(SteDocument& document, const SteRange& range, int64_t width) {
  constexpr int64_t kCellPoints = 0xFFFF;
  constexpr int kSpanShift = 24;
  const auto spanOf = [](const SteTabRecord& cell) {
    return static_cast<size_t>(std::max<int64_t>(cell.tabKind >> kSpanShift & 0xFF, 1));
  };
  const int64_t text = ste_TextAreaWidth(document);
  int64_t widest = width > 0 ? width : text * std::min<int64_t>(-width, 100) / 100;
  std::vector<int64_t> columns;
  struct Spanning {
    size_t column, span;
    int64_t width;
  };
  std::vector<Spanning> spanning;
  for (int64_t row = range.start; row < range.end;) {
    const SteParagraphRecord& format = ste_ParagraphFormatAtOffset(document, row);
    int64_t given = 0;
    size_t column = 0;
    for (int c = 0; c < std::clamp<int>(format.tabCount, 0, kMaxTabs); ++c) {
      const int64_t own = format.tabs[c].tabPosition & kCellPoints;
      const size_t span = spanOf(format.tabs[c]);
      given += own;
      if (columns.size() < column + span) columns.resize(column + span, 0);
      if (span == 1) columns[column] = std::max(columns[column], own);
      if (span > 1 && own > 0) spanning.push_back({column, span, own});
      column += span;
    }
    columns.resize(
        std::max(columns.size(), static_cast<size_t>(std::max<int64_t>(format.tableBlock[kTableColumns], 0))), 0);
    widest = std::max(widest, given);
    const int64_t next = ste_NextParagraphStart(document, row);
    if (next <= row) break;
    row = next;
  }
  const SteParagraphRecord& first = ste_ParagraphFormatAtOffset(document, range.start);
  const auto sumOf = [](const std::vector<int64_t>& widths, int64_t& given, int64_t& unsized) {
    given = unsized = 0;
    for (const int64_t w : widths) {
      given += w;
      unsized += w == 0 ? 1 : 0;
    }
  };
  int64_t given = 0, unsized = 0;
  sumOf(columns, given, unsized);
  if (columns.empty()) return;
  const int64_t room = text - first.leftIndent - first.rightIndent;
  const bool narrowed = width != 0 && widest < room && widest > given;
  const int64_t limit = narrowed ? widest : room;
  // A cell over several columns that the page gives a width shares what its columns' own widths leave of it out
  // among those of them that have none, or, where all have one, widens them in proportion, so that the rows below
  // draw its columns as wide as it is; unless that leaves nothing of the table to the columns still without a width.
  const std::vector<int64_t> read = columns;
  for (const Spanning& cell : spanning) {
    int64_t known = 0, zeros = 0;
    for (size_t k = cell.column; k < cell.column + cell.span; ++k) {
      known += columns[k];
      zeros += columns[k] == 0 ? 1 : 0;
    }
    if (cell.width <= known) continue;
    std::vector<int64_t> shared = columns;
    const int64_t share = zeros > 0 ? (cell.width - known) / zeros : 0;
    int64_t rest = cell.width - known;
    for (size_t k = cell.column, widened = 0; k < cell.column + cell.span; ++k) {
      if (zeros > 0 && shared[k] != 0) continue;
      const int64_t more = zeros > 0 ? share : columns[k] * (cell.width - known) / known;
      const bool last = zeros > 0 ? --zeros == 0 : ++widened == cell.span;
      shared[k] += last ? rest : more;
      rest -= last ? rest : more;
    }
    int64_t sharedGiven = 0, sharedUnsized = 0;
    sumOf(shared, sharedGiven, sharedUnsized);
    if (sharedGiven < limit || (sharedGiven == limit && sharedUnsized == 0)) columns = std::move(shared);
  }
  if (!narrowed) {
    if (columns == read) return;
    for (int64_t row = range.start; row < range.end;) {
      SteParagraphRecord format = ste_ParagraphFormatAtOffset(document, row);
      const int64_t next = ste_NextParagraphStart(document, row);
      bool changed = false;
      for (int c = 0, column = 0; c < std::clamp<int>(format.tabCount, 0, kMaxTabs); ++c) {
        SteTabRecord& cell = format.tabs[c];
        const auto k = static_cast<size_t>(column);
        column += static_cast<int>(spanOf(cell));
        if (spanOf(cell) != 1 || k >= columns.size() || columns[k] == read[k]) continue;
        cell.tabPosition = columns[k];
        changed = true;
      }
      if (changed) ste_SetRowFormat(document, row, format);
      if (next <= row) break;
      row = next;
    }
    return;
  }
  sumOf(columns, given, unsized);
  // The columns' widths: the last one without a width takes what the others leave, so that the table is as wide as
  // the page says.
  std::vector<int64_t> widths = columns;
  int64_t left = widest;
  for (size_t k = 0, shared = 0; k < widths.size(); ++k) {
    if (unsized == 0) {
      widths[k] = columns[k] * widest / given;
    } else if (columns[k] == 0) {
      widths[k] = ++shared == static_cast<size_t>(unsized) ? left - given : (widest - given) / unsized;
      left -= widths[k];
    }
  }
  for (int64_t row = range.start; row < range.end;) {
    const SteParagraphRecord old = ste_ParagraphFormatAtOffset(document, row);
    SteParagraphRecord format = old;
    const int64_t next = ste_NextParagraphStart(document, row);
    size_t column = 0;
    bool changed = false;
    for (int c = 0; c < std::clamp<int>(format.tabCount, 0, kMaxTabs); ++c) {
      SteTabRecord& cell = format.tabs[c];
      const size_t span = spanOf(cell);
      const int64_t own = cell.tabPosition & kCellPoints;
      int64_t spanned = 0;
      for (size_t k = column; k < column + span && k < widths.size(); ++k) spanned += widths[k];
      const bool widened = span == 1 && column < columns.size() && columns[column] != read[column];
      column += span;
      const int64_t before = cell.tabPosition;
      if (own == 0 || widened)
        cell.tabPosition = std::clamp<int64_t>(spanned, 1, kCellPoints);
      else if (unsized == 0)
        cell.tabPosition = std::clamp<int64_t>(own * widest / given, 1, kCellPoints);
      changed = changed || cell.tabPosition != before;
    }
    if (changed) ste_SetRowFormat(document, row, format);
    if (next <= row) break;
    row = next;
  }
}

// The cells of a table that a page gives widths keep them as widths they want, in the form that the fitting of columns
// writes where the text has no room for them, so that in a text made narrower after the page is read they give way
// together, as they would have had the page been read at that width, and keep their words in view.
void letTableGiveWay(SteDocument& document, const SteRange& range) {
  constexpr int64_t kCellPoints = 0xFFFF;
  constexpr int kWantedShift = 16;
  constexpr int64_t kWantedBits = 0x7FFF;
  for (int64_t row = range.start; row < range.end;) {
    SteParagraphRecord format = ste_ParagraphFormatAtOffset(document, row);
    const int64_t next = ste_NextParagraphStart(document, row);
    bool changed = false;
    for (int c = 0; c < std::clamp<int>(format.tabCount, 0, kMaxTabs); ++c) {
      SteTabRecord& cell = format.tabs[c];
      const int64_t own = cell.tabPosition & kCellPoints;
      if ((cell.tabPosition >> kWantedShift & kWantedBits) != 0 || own == 0) continue;
      cell.tabPosition = std::min(own, kWantedBits) << kWantedShift;
      changed = true;
    }
    if (changed) {
      ste_SetRowFormat(document, row, format);
    }
    if (next <= row) break;
    row = next;
  }
}

}  // namespace

const HtmlAttribute* HtmlTag::find(int16_t attribute) const {
  for (const HtmlAttribute& a : attributes) {
    if (a.code == attribute) return &a;
  }
  return nullptr;
}

SteHTMLImportFilter::SteHTMLImportFilter() {
  kind_ = SteFilterKind::Html;
  features_ = kHtmlFeatures;
  source_.FindDeclaredCodePage(&declaredCodePage);
}

int16_t SteHTMLImportFilter::VerifyFormat() { return ste_IsHtmlSource(source_.startPosition(), source_.proc()); }

int16_t SteHTMLImportFilter::BeginImport() {
  SteDocument& document = workingDocument();
  baseStyle_ = globals().defaultStyle;
  styleStack_.clear();
  sizeStack_.clear();
  faceStack_.clear();
  spanLooks_.clear();
  emptyItemEnd_ = -1;
  openBlocks_.clear();
  blocksOpened_ = 0;
  blockLooks_.clear();
  blockBlanks_.clear();
  pictureDepth_ = 0;
  pictureTitle_ = false;
  preOpened_ = false;
  alignmentStack_.clear();
  blockAligned_.clear();
  blockFilled_.clear();
  fillAroundParagraph_.reset();
  headingFills_.clear();
  itemFills_.clear();
  quotationFills_.clear();
  paragraphsAtBlock_.clear();
  itemCounts_.clear();
  numbersBefore_.clear();
  numberStyles_.clear();
  controlBlankOwed_ = false;
  closingBreakOwed_ = blankLineOwed_ = markInForce_ = false;
  indentStack_.clear();
  tableStack_.clear();
  tables_.clear();
  initialFont_ = document.fontTable.empty() ? globals().defaultFont : document.fontTable[0];
  if (document.hooks.FontInitHook) document.hooks.FontInitHook(document, initialFont_);
  if (!document.fontTable.empty()) document.fontTable[0] = initialFont_;
  baseFont_ = initialFont_;
  paragraph_ = currentParagraph_;
  fontChanged_ = true;

  MakeHTMLStyles(document, ste_FontNameText(initialFont_.name), styleIds_);
  applyNamedStyle(static_cast<size_t>(HtmlClass::Body), true, true, false, true);

  ste_InitTargetLinkTemplate(document, targetTemplate_);
  ste_InitSourceLinkTemplate(document, sourceTemplate_);
  for (size_t i = 0; i < bullets_.size(); ++i) {
    bullets_[i] = ste_NewEmbed(globals(), kEmbedMarker, nullptr, 0, 0, 0, 0, false);
    if (bullets_[i]) bullets_[i]->value1 = static_cast<int64_t>(i + 1);
  }
  if ((importFlags_ & kImportHtmlBackground) != 0) document.backColor = kBodyBackground;
  if ((importFlags_ & kImportHtmlClearAttributes) != 0) document.attributes &= ~uint64_t{0x5};
  return kSteOk;
}

int16_t SteHTMLImportFilter::FinishImport() {
  for (auto& bullet : bullets_) bullet.reset();
  return kSteOk;
}

void SteHTMLImportFilter::EndImport() {
  collectingTitle_ = false;
  // Every table's columns are fitted to its content and the width at hand.
  // A table in a cell is fitted in its nested text, to the cell around it, after the table of that cell.
  SteDocument& document = workingDocument();
  for (const TableRecord& table : tables_) {
    if (table.end <= table.start) continue;
    if (table.holder) ste_SetSubRefPath(document, table.holder, false);
    const int64_t offset = table.holder ? 0 : streamOffset_;
    const SteRange range{offset + table.start, offset + table.end};
    sizeTable(document, range, table.width);
    ste_FitTableColumns(document, range, true);
    letTableGiveWay(document, range);
    if (table.holder) ste_LeaveAllSubRefs(document, true);
  }
  tables_.clear();
}

int16_t SteHTMLImportFilter::outputText(uint8_t byte) {
  if (byte > ' ' || keepWhiteSpace_) settleClosingBreak();
  if (!tableStack_.empty()) {
    if (byte > ' ') {
      if (cellContent_ > 1) {
        AddImportNote(kHtmlNoteCellBreak, textPosition(), textPosition(), {}, false);
        cellContent_ = 0;
      }
      if (pendingLineFeed_) OutputChar(kLf);
      pendingLineFeed_ = false;
      cellHasText_ = true;
    } else if (byte < ' ') {
      pendingLineFeed_ = false;
    }
  }
  if (byte == kLf || byte == kCr) {
    cellColumn_ = 0;
  } else if ((byte & 0xC0) != 0x80) {
    ++cellColumn_;  // a character, counted at its first byte
  }
  // Blanks between the tags of the head are no text: what follows them still stands first.
  if (byte > ' ') anythingImported_ = true;
  if (byte > ' ') itemWaiting_ = false;
  return OutputChar(byte);
}

int16_t SteHTMLImportFilter::readEntity() {
  std::string name;
  uint8_t byte = 0;
  bool endedBySemicolon = false;
  while (name.size() < kLongestEntity) {
    const uint8_t next = PeekChar();
    if (next == 0 || next == '<' || (next < '0' && next != '#')) break;
    // A number ends at the first character that is not one of its figures, as in &#8217s, which reads as the
    // character and an s.
    if (!name.empty() && name[0] == '#' && next != ';') {
      const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
      const bool marksHex = name.size() == 1 && (next == 'x' || next == 'X');
      const bool figure = hex ? std::isxdigit(next) != 0 : (next >= '0' && next <= '9');
      if (!marksHex && !figure) break;
    }
    ReadChar(byte);
    if (byte == ';') {
      endedBySemicolon = true;
      break;
    }
    name += static_cast<char>(byte);
  }
  std::optional<char32_t> scalar;
  if (!name.empty() && name[0] == '#') {
    const std::string_view digits = std::string_view(name).substr(1);
    uint32_t value = 0;
    const bool hex = !digits.empty() && (digits[0] == 'x' || digits[0] == 'X');
    const auto [end, error] =
        std::from_chars(digits.data() + (hex ? 1 : 0), digits.data() + digits.size(), value, hex ? 16 : 10);
    if (error == std::errc() && end == digits.data() + digits.size() && digits.size() > (hex ? 1u : 0u)) {
      scalar = value > 0x10FFFF || (value >= 0xD800 && value < 0xE000) ? U'\uFFFD' : numberedChar(value);
    } else if (error == std::errc::result_out_of_range) {
      scalar = U'\uFFFD';
    }
  } else {
    scalar = html_EntityChar(name);
  }
  if (!scalar) {
    settleClosingBreak();
    OutputChar('&');
    for (const char c : name) OutputChar(static_cast<uint8_t>(c));
    if (endedBySemicolon) {
      OutputChar(';');
      AddImportNote(kHtmlNoteEntity, textPosition(), textPosition(), name, false);
    }
    return 0;
  }
  // Preformatted text keeps a tab or a line feed that a reference writes as it keeps a typed one; elsewhere they
  // are blanks like any other control.
  if (keepWhiteSpace_ && !collectingTitle_ && !rawMode_ && (*scalar == kTab || *scalar == kLf)) {
    return textByte(static_cast<uint8_t>(*scalar));
  }
  if (*scalar < 0x20) scalar = U' ';
  if (ste_IsNoncharacter(*scalar)) scalar = U'\uFFFD';
  if (collectingTitle_) {
    txt_AppendScalar(title_, *scalar);
    return 0;
  }
  std::string bytes;
  txt_AppendScalar(bytes, *scalar);
  int16_t full = 0;
  for (const char c : bytes) full |= outputText(static_cast<uint8_t>(c));
  return full;
}

bool SteHTMLImportFilter::quoteGoesOn(uint8_t quote) {
  // A '>' in a quoted value, as a title or a script's comparison holds one, is the value's own when its closing quote
  // follows before any '<'; a quote left open ends at the '>', so that the page's text after it stays text.
  constexpr size_t kQuotedReach = 1024;
  for (size_t ahead = 0; ahead < kQuotedReach; ++ahead) {
    const uint8_t next = source_.PeekAhead(ahead);
    if (next == quote) return true;
    if (next == 0 || next == '<') return false;
  }
  return false;
}

void SteHTMLImportFilter::addToTitle(uint8_t byte) {
  // A title's white space, line ends among it, is one blank between its words, as a browser shows the title.
  if (byte > ' ') {
    title_ += static_cast<char>(byte);
  } else if (!title_.empty() && title_.back() != ' ') {
    title_ += ' ';
  }
}

void SteHTMLImportFilter::endTitle() {
  collectingTitle_ = false;
  if (std::exchange(pictureTitle_, false)) {
    title_ = pageTitle_;
    return;
  }
  if (!title_.empty() && title_.back() == ' ') title_.pop_back();
  workingDocument().title = title_;
}

std::optional<HtmlTag> SteHTMLImportFilter::readTag() {
  uint8_t byte = 0;
  if (rawMode_) {
    SaveOutput();
    OutputChar('<');
  }
  auto take = [&] {
    ReadChar(byte);
    if (rawMode_) OutputChar(byte);
    return byte;
  };
  if (PeekChar() == '?') {
    // An instruction, as the XML declaration that opens a page written as XML: no text, up to its '>'.
    while (ReadChar(byte) == 0) {
      if (rawMode_) OutputChar(byte);
      if (byte == '>') break;
    }
    return std::nullopt;
  }
  if (PeekChar() == '!') {
    take();
    const bool comment = PeekChar() == '-';
    uint8_t previous = 0;
    while (ReadChar(byte) == 0) {
      if (rawMode_) OutputChar(byte);
      if (byte == '>' && (!comment || previous == '-')) break;
      previous = byte;
    }
    return std::nullopt;
  }
  const uint8_t first = lower(PeekChar());
  if (first != '/' && !isLetter(first)) {
    if (collectingTitle_)
      addToTitle('<');
    else if (!rawMode_)
      OutputChar('<');
    return std::nullopt;
  }
  // The tag text, normalised: lower case, one blank between tokens, quoted values in double quotes. An unquoted value
  // runs to a blank, as browsers read it, so the '=' of an address's query is its own; an address, a name or a type
  // keeps its case unquoted too: a server tells Page.html from page.html, a link into the page finds its target by
  // the name as written, and a list of type A numbers in capitals where one of type a does not.
  std::string text;
  bool keepCase = false;
  bool inValue = false;
  while (PeekChar() != 0 && PeekChar() != '<') {
    take();
    if (byte == '>') break;
    if (byte == '"' || byte == '\'') {
      keepCase = inValue = false;
      const uint8_t quote = byte;
      if (!text.empty() && text.back() != ' ') text += ' ';
      text += '"';
      while (PeekChar() != 0) {
        take();
        if (byte == quote || (byte == '>' && !quoteGoesOn(quote))) break;
        // A double quote in a value quoted by single ones is the value's own: written as its reference, which the
        // value is decoded from, it does not end the value here.
        if (byte == '"') {
          text += "&quot;";
          continue;
        }
        text += static_cast<char>(byte < ' ' ? ' ' : byte);
      }
      text += "\" ";
      if (byte == '>') break;
    } else if (byte <= ' ') {
      if (!text.empty() && text.back() != ' ') {
        text += ' ';
        keepCase = inValue = false;
      }
    } else if (byte == '=' && !inValue) {
      if (!text.empty() && text.back() != ' ') text += ' ';
      const std::string_view before(text);
      keepCase = std::any_of(std::begin(kCaseKeepingAttributes), std::end(kCaseKeepingAttributes),
                             [&](std::string_view word) { return before.ends_with(word); });
      text += "= ";
    } else {
      if (text.ends_with("= ")) inValue = true;
      text += static_cast<char>(keepCase ? byte : lower(byte));
    }
  }
  HtmlTag tag;
  // A name ends at a blank, or at the slash of a tag that closes itself (<br/>).
  const size_t nameEnd = std::min(text.find_first_of(" /", 1), text.size());
  std::string_view name = std::string_view(text).substr(0, nameEnd);
  const bool closing = !name.empty() && name[0] == '/';
  if (closing) name.remove_prefix(1);
  tag.name = std::string(name);
  tag.closing = closing;
  if (name == kPictureTag && !rawMode_ && !prescanning_ && !text.ends_with('/'))
    pictureDepth_ = std::max<int64_t>(pictureDepth_ + (closing ? -1 : 1), 0);
  for (const HtmlGroup group : {HtmlGroup::Structure, HtmlGroup::Style, HtmlGroup::Link, HtmlGroup::Table}) {
    if (const int16_t code = html_FindWord(html_TagList(group), name)) {
      tag.group = group;
      tag.code = closing ? static_cast<int16_t>(-code) : code;
      break;
    }
  }
  // Keys and a program's output are shown in the code font, as a browser shows them.
  if (tag.group == HtmlGroup::None && (name == kKeysTag || name == kSampleTag)) {
    tag.group = HtmlGroup::Style;
    tag.code = static_cast<int16_t>(HtmlStyleTag::Code) * (closing ? -1 : 1);
  }
  // An example block shows its tags and references as they are written, as a listing does.
  if (tag.group == HtmlGroup::None && name == kExampleTag) {
    tag.group = HtmlGroup::Structure;
    tag.code = static_cast<int16_t>(HtmlStructureTag::Listing) * (closing ? -1 : 1);
  }
  if (tag.group != HtmlGroup::None && nameEnd < text.size())
    parseAttributes(tag, std::string_view(text).substr(nameEnd));
  if (tag.group == HtmlGroup::None && (name == kSpanTag || name == kMarkTag) && !rawMode_ && !prescanning_)
    lookOfSpan(tag, text, nameEnd, name == kMarkTag);
  const bool skipped = std::find(std::begin(kSkippedContentTags), std::end(kSkippedContentTags), tag.name) !=
                       std::end(kSkippedContentTags);
  if (tag.group == HtmlGroup::None && !skipped && !closing && nameEnd < text.size()) {
    // A tag of no group, as a span or a section, is read for its id alone, which names a place as an anchor does.
    HtmlTag attributes;
    attributes.group = HtmlGroup::Link;
    parseAttributes(attributes, std::string_view(text).substr(nameEnd));
    if (const HtmlAttribute* id = attributes.find(static_cast<int16_t>(HtmlObjectAttr::Id))) tag.id = id->value;
  }
  if (tag.group == HtmlGroup::None && skipped && !closing && !rawMode_) {
    skipContent(tag.name);
  } else if (tag.group == HtmlGroup::None) {
    tag.control = html_FindWord(kHtmlControlTags, tag.name) != 0;
    tag.quotation = tag.name == kQuotationTag;
    if (UnknownTagHook(tag.name, text, closing) != 0) {
      styleChanged_ = !(baseStyle_ == currentStyle_);
      fontChanged_ = !(baseFont_ == currentFont_);
      if (!outputWaiting()) {
        currentStyle_ = baseStyle_;
        currentFont_ = baseFont_;
      }
    } else if (const int16_t note = html_NoteTagKind(tag.name); note != 0 && !closing) {
      AddImportNote(note, textPosition(), textPosition(), tag.name, false);
    } else {
      tag.block = html_FindWord(kHtmlBlockTags, tag.name) != 0;
      HtmlTag words;
      if (tag.block && !closing && nameEnd < text.size()) {
        // A block aligns its lines as a paragraph does, with the words of a paragraph's attributes.
        words.group = HtmlGroup::Style;
        parseAttributes(words, std::string_view(text).substr(nameEnd));
        if (const auto* align = words.find(static_cast<int16_t>(HtmlStyleAttr::Align)))
          tag.blockAlignment = html_AlignValue(align->value);
      }
      if (tag.block && !rawMode_ && !prescanning_ && !text.ends_with('/')) {
        if (!closing) {
          // A block whose style keeps blanks, as a mail program's plain text, keeps them in its words as a span does.
          blockBlanks_.push_back(words.keepsBlanks ? std::optional(std::exchange(keepWhiteSpace_, *words.keepsBlanks))
                                                   : std::nullopt);
          // A block's background fills the block in a browser, not its words: it is no highlight, but its paragraphs'
          // fill.
          tag.blockBackground = std::exchange(words.highlight, std::nullopt);
          blockLooks_.push_back(takeLook(tag, words));
          tag.looks = blockLooks_.back();
        } else if (!blockLooks_.empty()) {
          tag.looks = blockLooks_.back();
          blockLooks_.pop_back();
          if (const auto kept = blockBlanks_.empty() ? std::nullopt : blockBlanks_.back()) keepWhiteSpace_ = *kept;
          if (!blockBlanks_.empty()) blockBlanks_.pop_back();
        }
      }
    }
  }
  return tag;
}

// A span whose own style gives its words a colour or a face reads as a font tag that says so, its closing tag as the
// font's; a span that changes nothing stays a tag of no group. A mark is a span whose words are highlighted.
void SteHTMLImportFilter::lookOfSpan(HtmlTag& tag, std::string_view text, size_t nameEnd, bool marked) {
  if (tag.closing) {
    if (spanLooks_.empty()) return;
    const bool looked = spanLooks_.back().looked;
    if (const auto kept = spanLooks_.back().blanksKeptBefore) keepWhiteSpace_ = *kept;
    spanLooks_.pop_back();
    // A span that opened before a block and closes in it leaves the block fewer spans from before.
    for (auto open = openBlocks_.rbegin(); open != openBlocks_.rend() && open->spansBefore > spanLooks_.size(); ++open)
      open->spansBefore = spanLooks_.size();
    if (!looked) return;
    tag.group = HtmlGroup::Style;
    tag.code = static_cast<int16_t>(-static_cast<int16_t>(HtmlStyleTag::Font));
    return;
  }
  HtmlTag styled;
  styled.group = HtmlGroup::Style;
  if (nameEnd < text.size()) parseAttributes(styled, text.substr(nameEnd));
  if (marked && !styled.highlight && !styled.noBackground) styled.highlight = kMarkBackground;
  const HtmlAttribute* id = styled.find(static_cast<int16_t>(HtmlStyleAttr::Id));
  const std::string place = id ? id->value : std::string();
  // A span whose style keeps blanks keeps them in its words, as a mail program writes a tab (white-space:pre).
  std::optional<bool> keptBefore;
  if (styled.keepsBlanks) keptBefore = std::exchange(keepWhiteSpace_, *styled.keepsBlanks);
  const bool looks = takeLook(tag, styled);
  spanLooks_.push_back({looks, openBlocks_.empty() ? 0 : openBlocks_.back().number, keptBefore});
  if (!looks) return;
  tag.group = HtmlGroup::Style;
  tag.code = static_cast<int16_t>(HtmlStyleTag::Font);
  if (!place.empty()) tag.id = place;
}

// A block's tags number the blocks open; at a block's end, the looks of the spans left open in it end, as a browser
// closes them with the block (a span's look, unlike a font tag's, does not go on into the next block).
int16_t SteHTMLImportFilter::followBlocks(const HtmlTag& tag) {
  constexpr std::string_view kBlocks[] = {"p",       "li",      "dt",         "dd",      "h1",     "h2",
                                          "h3",      "h4",      "h5",         "h6",      "div",    "blockquote",
                                          "section", "article", "header",     "footer",  "nav",    "main",
                                          "aside",   "figure",  "figcaption", "address", "center", "pre"};
  constexpr std::string_view kLists[] = {"ul", "ol", "dl", "menu", "dir"};
  const auto top = [&](std::initializer_list<std::string_view> names) {
    return !openBlocks_.empty() && std::find(names.begin(), names.end(), openBlocks_.back().name) != names.end();
  };
  int16_t answer = 0;
  const bool block = std::find(std::begin(kBlocks), std::end(kBlocks), tag.name) != std::end(kBlocks);
  const bool list = std::find(std::begin(kLists), std::end(kLists), tag.name) != std::end(kLists);
  if (!tag.closing && (block || list)) {
    // A block ends a paragraph left open, an item the item before it, as a browser ends them.
    if (top({"p"})) {
      answer |= endBlock();
      // So is the fill its own style gave it: the block's lines stand on the fill around the paragraph.
      if (endParagraphFill() && tableStack_.empty() && !itemWaiting_ && !collectingTitle_) {
        lineEndUnlessAtStart();
        paragraphEnd();
        answer |= 1;
      }
    }
    if (tag.name == "li" && top({"li"})) answer |= endBlock();
    if ((tag.name == "dt" || tag.name == "dd") && top({"dt", "dd"})) answer |= endBlock();
    if (block) {
      // A paragraph, an item or a quotation whose own style keeps blanks keeps them up to its end, however it ends,
      // as a division does (a preformatted block keeps them of itself).
      std::optional<bool> kept;
      if (tag.keepsBlanks && !tag.block && tag.name != "pre" && !rawMode_)
        kept = std::exchange(keepWhiteSpace_, *tag.keepsBlanks);
      openBlocks_.push_back({++blocksOpened_, tag.name, spanLooks_.size(), kept});
    }
    return answer;
  }
  if (!tag.closing) return 0;
  if (list) {
    while (top({"li", "dt", "dd", "p"})) answer |= endBlock();
    return answer;
  }
  if (!block) return 0;
  // The closing tag ends the blocks left open inside its own, when one of its name is open.
  const bool open =
      std::any_of(openBlocks_.begin(), openBlocks_.end(), [&](const OpenBlock& b) { return b.name == tag.name; });
  while (open && !openBlocks_.empty()) {
    const bool last = openBlocks_.back().name == tag.name;
    answer |= endBlock();
    if (last) break;
  }
  return answer;
}

int16_t SteHTMLImportFilter::endBlock() {
  const int64_t block = openBlocks_.back().number;
  const size_t from = std::min(openBlocks_.back().spansBefore, spanLooks_.size());
  const std::optional<bool> blanksKept = openBlocks_.back().blanksKeptBefore;
  openBlocks_.pop_back();
  int16_t answer = 0;
  // Only spans opened since the block opened can be its own.
  for (auto span = spanLooks_.rbegin(); span != spanLooks_.rend() - static_cast<ptrdiff_t>(from); ++span) {
    if (span->block == block) {
      if (const auto kept = std::exchange(span->blanksKeptBefore, std::nullopt)) keepWhiteSpace_ = *kept;
    }
    if (!span->looked || span->block != block) continue;
    span->looked = false;
    HtmlTag font;
    font.group = HtmlGroup::Style;
    font.code = static_cast<int16_t>(-static_cast<int16_t>(HtmlStyleTag::Font));
    font.closing = true;
    answer |= handleTag(font);
  }
  // The spans left open in it gave back what the block kept; then the block gives back what was kept before it.
  if (blanksKept) keepWhiteSpace_ = *blanksKept;
  return answer;
}

// Whether a tag's own style, read as a font tag's attributes, gives its words a look; if so the tag takes the
// attributes and faces that say it.
bool SteHTMLImportFilter::takeLook(HtmlTag& tag, HtmlTag& styled) {
  const auto given = [&](HtmlStyleAttr a) { return styled.find(static_cast<int16_t>(a)) != nullptr; };
  const bool looks = given(HtmlStyleAttr::Color) || given(HtmlStyleAttr::Face) || given(HtmlStyleAttr::Size) ||
                     styled.bold || styled.italic || styled.underline || styled.struck || styled.shift ||
                     styled.highlight;
  if (!looks) return false;
  std::erase_if(styled.attributes, [](const HtmlAttribute& a) {
    return a.code != static_cast<int16_t>(HtmlStyleAttr::Color) &&
           a.code != static_cast<int16_t>(HtmlStyleAttr::Face) && a.code != static_cast<int16_t>(HtmlStyleAttr::Size);
  });
  tag.attributes = styled.attributes;
  tag.bold = styled.bold;
  tag.italic = styled.italic;
  tag.underline = styled.underline;
  tag.struck = styled.struck;
  tag.shift = styled.shift;
  tag.points = styled.points;
  tag.highlight = styled.highlight;
  return true;
}

// A block whose own style gives its words a look opens that look after its line break, as a font tag, and its closing
// tag gives it back.
int16_t SteHTMLImportFilter::blockLook(const HtmlTag& tag) {
  HtmlTag font = tag;
  font.group = HtmlGroup::Style;
  font.code = static_cast<int16_t>(static_cast<int16_t>(HtmlStyleTag::Font) * (tag.closing ? -1 : 1));
  font.block = false;
  return handleTag(font);
}

void SteHTMLImportFilter::parseAttributes(HtmlTag& tag, std::string_view rest) {
  // Tokens: a quoted string or the bytes up to the next blank.
  std::vector<std::string_view> tokens;
  for (size_t at = 0; at < rest.size();) {
    if (rest[at] == ' ') {
      ++at;
      continue;
    }
    if (rest[at] == '"') {
      const size_t close = rest.find('"', at + 1);
      const size_t end = close == std::string_view::npos ? rest.size() : close;
      tokens.push_back(rest.substr(at + 1, end - at - 1));
      at = end + 1;
    } else {
      const size_t end = std::min(rest.find(' ', at), rest.size());
      tokens.push_back(rest.substr(at, end - at));
      at = end;
    }
  }
  const std::string_view list = html_AttributeList(tag.group);
  for (size_t i = 0; i < tokens.size(); ++i) {
    const bool valued = i + 2 < tokens.size() + 1 && i + 1 < tokens.size() && tokens[i + 1] == "=";
    const std::string_view value = valued && i + 2 < tokens.size() ? tokens[i + 2] : std::string_view();
    if (const int16_t code = html_FindWord(list, tokens[i])) {
      // A link's address is kept whole, however long: cut, it would lead somewhere else.
      const bool address = tag.group == HtmlGroup::Link && code == static_cast<int16_t>(HtmlObjectAttr::Href);
      std::string decoded = decodeEntities(value);
      if (!address) decoded.resize(std::min(decoded.size(), HtmlAttribute::kLongestValue));
      tag.attributes.push_back({code, std::move(decoded)});
    }
    if (valued) i += 2;
  }
  for (size_t i = 0; i + 2 < tokens.size(); ++i) {
    if (tokens[i + 1] == "=" && tokens[i] == kInlineStyleAttribute)
      takeInlineStyle(tag, list, decodeEntities(tokens[i + 2]));
  }
}

namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Units of a style's lengths, in the page's pixels, which an attribute's lengths are given in.
struct LengthUnit {
  std::string_view name;
  double pixels;
};
constexpr double kPixelsPerInch = 96;
constexpr LengthUnit kLengthUnits[] = {
    {"", 1},
    {"px", 1},
    {"pt", kPixelsPerInch / 72},
    {"pc", kPixelsPerInch / 6},
    {"in", kPixelsPerInch},
    {"cm", kPixelsPerInch / 2.54},
    {"mm", kPixelsPerInch / 25.4},
};
constexpr std::string_view kPercentUnit = "%";

// A length as the attributes write it: whole pixels, or a whole percentage with its sign. A length in units that
// depend on the font, or no length, is left out.
std::optional<std::string> attributeLength(std::string_view value) {
  size_t at = 0;
  double number = 0;
  bool digits = false;
  for (; at < value.size() && value[at] >= '0' && value[at] <= '9'; ++at, digits = true)
    number = number * 10 + (value[at] - '0');
  if (at < value.size() && value[at] == '.') {
    for (double scale = 0.1; ++at < value.size() && value[at] >= '0' && value[at] <= '9'; scale /= 10, digits = true)
      number += (value[at] - '0') * scale;
  }
  const std::string_view unit = trimmed(value.substr(at));
  if (!digits) return std::nullopt;
  const auto whole = [](double n) { return std::to_string(static_cast<int64_t>(std::min(n + 0.5, 1e6))); };
  if (unit == kPercentUnit) return whole(number) + std::string(kPercentUnit);
  for (const LengthUnit& row : kLengthUnits) {
    if (unit == row.name) return whole(number * row.pixels);
  }
  return std::nullopt;
}

std::optional<std::string> attributeWord(std::string_view value) { return std::string(value); }

// The declarations of a tag's own style that say what one of its attributes says: the attribute's word, and its
// value as the attribute writes it, or none where the attribute has no such value.
struct InlineStyleRow {
  std::string_view property;
  std::string_view attribute;
  std::optional<std::string> (*value)(std::string_view);
};
// A colour as the attributes write it: a style's rgb(r, g, b) as #rrggbb, other words as they stand. Its parts may
// stand apart by blanks (rgb(r g b)); rgba(r, g, b, a), as a browser's copy of a page writes every translucent
// colour, is the colour it shows over a white page.
std::optional<std::string> attributeColor(std::string_view value) {
  const size_t open = value.starts_with("rgb(") ? 4 : value.starts_with("rgba(") ? 5 : 0;
  if (open == 0 || value.back() != ')') return std::string(value);
  std::string_view rest = value.substr(open, value.size() - open - 1);
  constexpr std::string_view kApart = ", /";
  std::vector<std::string_view> parts;
  while (!rest.empty()) {
    const size_t end = std::min(rest.find_first_of(kApart), rest.size());
    if (end > 0) parts.push_back(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  if (parts.size() < 3 || parts.size() > 4) return std::nullopt;
  double alpha = 1;
  if (parts.size() == 4) {
    // A number with its fraction, or a percentage.
    std::string_view a = parts[3];
    const bool percent = a.ends_with('%');
    if (percent) a.remove_suffix(1);
    alpha = 0;
    double place = 0;
    for (const char c : a) {
      if (c == '.' && place == 0) {
        place = 0.1;
      } else if (c >= '0' && c <= '9') {
        alpha = place == 0 ? alpha * 10 + (c - '0') : alpha + (c - '0') * place;
        place = place == 0 ? 0 : place / 10;
      } else {
        return std::nullopt;
      }
    }
    alpha = std::clamp(percent ? alpha / 100 : alpha, 0.0, 1.0);
  }
  std::string hex = "#";
  for (int part = 0; part < 3; ++part) {
    int64_t n = 0;
    for (const char c : parts[part]) {
      if (c < '0' || c > '9') return std::nullopt;
      n = std::min<int64_t>(n * 10 + (c - '0'), 255);
    }
    hex += fmt::format("{:02x}", std::llround(static_cast<double>(n) * alpha + 255 * (1 - alpha)));
  }
  return hex;
}

// The colour among the words of a background shorthand, as a browser's copy of a page writes it beside its picture
// and repeat ("rgb(255, 255, 0) none repeat scroll 0% 0%", "#f4f4f4 url(a.png) no-repeat"): the word that is a colour,
// a parenthesis keeping its blanks; empty where no word is one.
std::string_view colourOfBackground(std::string_view value) {
  size_t start = 0;
  int depth = 0;
  for (size_t at = 0; at <= value.size(); ++at) {
    const char c = at < value.size() ? value[at] : ' ';
    if (c == '(') ++depth;
    if (c == ')' && depth > 0) --depth;
    if (depth > 0 || (c != ' ' && c != '\t')) continue;
    const std::string_view word = value.substr(start, at - start);
    start = at + 1;
    if (word.starts_with('#') || word.starts_with("rgb(") || word.starts_with("rgba(") || html_ColorByName(word))
      return word;
  }
  return {};
}

// The points of a style's font size given as a length.
std::optional<double> pointsOf(std::string_view value) {
  const std::optional<std::string> pixels = attributeLength(value);
  if (!pixels || pixels->ends_with(kPercentUnit)) return std::nullopt;
  int64_t length = 0;
  std::from_chars(pixels->data(), pixels->data() + pixels->size(), length);
  return static_cast<double>(length) * 72 / kPixelsPerInch;
}

// A font size as the font tag writes it, 1 to 7: a style's size word, or the step of the size table nearest its length.
std::optional<std::string> attributeFontSize(std::string_view value) {
  constexpr std::pair<std::string_view, int> kSizeWords[] = {{"xx-small", 1}, {"x-small", 1},  {"small", 2},
                                                             {"medium", 3},   {"large", 4},    {"x-large", 5},
                                                             {"xx-large", 6}, {"xxx-large", 7}};
  for (const auto& [word, step] : kSizeWords) {
    if (value == word) return std::to_string(step);
  }
  const std::optional<double> given = pointsOf(value);
  if (!given) return std::nullopt;
  const double points = *given;
  size_t nearest = 0;
  for (size_t step = 1; step < kHtmlSizeTable.size(); ++step) {
    if (std::abs(static_cast<double>(kHtmlSizeTable[step]) - points) <
        std::abs(static_cast<double>(kHtmlSizeTable[nearest]) - points))
      nearest = step;
  }
  return std::to_string(nearest + 1);
}

constexpr InlineStyleRow kInlineStyleRows[] = {
    {"text-align", "align", &attributeWord},
    {"width", "width", &attributeLength},
    {"color", "color", &attributeColor},
    {"font-size", "size", &attributeFontSize},
};

// Whether a style's font-weight is bold, as a browser reads it: bold, bolder, or 600 and above.
std::optional<bool> boldWeight(std::string_view value) {
  if (value == "bold" || value == "bolder") return true;
  if (value == "normal" || value == "lighter") return false;
  if (value.size() == 3 && value[0] >= '1' && value[0] <= '9' && value.substr(1) == "00") return value[0] >= '6';
  return std::nullopt;
}

}  // namespace

void SteHTMLImportFilter::takeInlineStyle(HtmlTag& tag, std::string_view list, std::string_view declarations) {
  // As a browser reads it, the tag's own style goes over the attributes that say the same.
  while (!declarations.empty()) {
    const size_t end = std::min(declarations.find(';'), declarations.size());
    const std::string_view declaration = declarations.substr(0, end);
    declarations.remove_prefix(std::min(end + 1, declarations.size()));
    const size_t colon = declaration.find(':');
    if (colon == std::string_view::npos) continue;
    std::string property(trimmed(declaration.substr(0, colon)));
    std::string value(trimmed(declaration.substr(colon + 1)));
    const std::string asWritten = value;
    std::transform(property.begin(), property.end(), property.begin(), txt_ToLowerAscii);
    std::transform(value.begin(), value.end(), value.begin(), txt_ToLowerAscii);
    if (const size_t important = value.find('!'); important != std::string::npos)
      value = std::string(trimmed(std::string_view(value).substr(0, important)));
    // The font names as a face attribute lists them, in the case they are written in and without their quotes.
    if (const int16_t face = html_FindWord(list, "face"); property == "font-family" && face != 0) {
      std::string names;
      for (const char c : asWritten) {
        if (c != '"' && c != '\'') names += c;
      }
      std::erase_if(tag.attributes, [&](const HtmlAttribute& a) { return a.code == face; });
      tag.attributes.push_back({face, names});
    }
    // A colour alone, read as the colour of the text is; a picture, "transparent", "none" or a colour of no alpha
    // gives none.
    // A background said to be none, as "background: none" or "transparent", takes away a mark's yellow and a cell's
    // bgcolor, as in a browser.
    if ((property == "background" || property == "background-color") && (value == "none" || value == "transparent"))
      tag.noBackground = true;
    if (property == "background") {
      // A background written without a colour, as a browser's copy writes "transparent none repeat scroll 0% 0%",
      // gives none, as it does in a browser: the colour that the shorthand leaves out is no colour.
      const std::string_view colour = colourOfBackground(value);
      if (colour.empty() && value != "inherit" && value != "unset" && value != "revert") tag.noBackground = true;
      value = std::string(colour);
    }
    if ((property == "background-color" || property == "background") &&
        (value.starts_with('#') || value.starts_with("rgb") || html_ColorByName(value))) {
      const std::string_view alpha = trimmed(std::string_view(value).substr(value.find_last_of(",/(") + 1));
      const bool clear = value.starts_with("rgba(") && (alpha == "0)" || alpha == "0%)" || alpha == "0.0)");
      if (clear) tag.noBackground = true;
      if (const auto written = attributeColor(value); written && !clear) {
        if (const auto rgb = rgbFrom(*written)) tag.highlight = *rgb;
      }
    }
    if (property == "font-size") tag.points = pointsOf(value);
    if (property == "font-weight") tag.bold = boldWeight(value);
    if (property == "white-space" && (value == "pre" || value == "pre-wrap" || value == "break-spaces"))
      tag.keepsBlanks = true;
    if (property == "white-space" && (value == "normal" || value == "nowrap")) tag.keepsBlanks = false;
    if (property == "vertical-align") {
      if (value == "super") tag.shift = 1;
      if (value == "sub") tag.shift = -1;
    }
    if (property == "font-style" && (value == "italic" || value == "oblique" || value == "normal"))
      tag.italic = value != "normal";
    if (property == "text-decoration" || property == "text-decoration-line") {
      if (value.find("underline") != std::string::npos) tag.underline = true;
      if (value.find("line-through") != std::string::npos) tag.struck = true;
    }
    for (const InlineStyleRow& row : kInlineStyleRows) {
      if (property != row.property) continue;
      const int16_t code = html_FindWord(list, row.attribute);
      if (code == 0) break;
      const std::optional<std::string> given = row.value(value);
      if (!given) break;
      std::erase_if(tag.attributes, [&](const HtmlAttribute& a) { return a.code == code; });
      tag.attributes.push_back({code, *given});
    }
  }
}

void SteHTMLImportFilter::skipContent(std::string_view name) {
  // A script or a style sheet is not markup: a '<' in it is an operator or a selector, and only the closing tag of
  // its own element ends it. A template holds markup, in which templates of its own may stand.
  const bool nests = name == kTemplateTag;
  int64_t depth = 1;
  uint8_t byte = 0;
  bool ended = ReadChar(byte) != 0;
  while (!ended) {
    const bool closes = byte == '<' && PeekChar() == '/';
    if (byte != '<' || (!closes && !nests)) {
      ended = ReadChar(byte) != 0;
      continue;
    }
    if (closes) ReadChar(byte);
    size_t matched = 0;
    while (matched < name.size() && !(ended = ReadChar(byte) != 0) && lower(byte) == name[matched]) ++matched;
    if (ended) return;
    if (matched < name.size()) continue;  // the byte that differs is looked at again: it may open the closing tag
    const uint8_t next = PeekChar();
    if ((next != '>' && next != '/' && next > ' ') || !closes) {
      if (next <= ' ' || next == '>' || next == '/') ++depth;  // an element of the same name opens inside
      ended = ReadChar(byte) != 0;
      continue;
    }
    while (ReadChar(byte) == 0 && byte != '>') {
    }
    if (--depth == 0) return;
    ended = ReadChar(byte) != 0;
  }
}

// A byte of text outside tags that is no blank, or any byte where blanks are kept; answers non-zero when the output
// is full.
int16_t SteHTMLImportFilter::textByte(uint8_t byte) {
  if (!tableStack_.empty() && !tableStack_.back().rowOpen) {
    if (byte <= ' ' || keepWhiteSpace_) {
      if (!keepWhiteSpace_) OutputChar(' ');
      return 0;
    }
    // Words that a page puts in a table outside its rows, which a browser shows before the table, are a row of their
    // own, as a caption is.
    openLooseRow(tableStack_.back());
  }
  if (byte == kCr) byte = lineEndChar_;
  if (byte == kLf) {
    if (source_.previousChar() == kCr) return 0;
    byte = lineEndChar_;
  }
  if (keepWhiteSpace_ && byte == kTab && !tableStack_.empty()) {
    // A tab in a cell's text would be a cell break, so a tab of preformatted text in a cell is the blanks up to
    // the next stop, as a browser shows it.
    settleClosingBreak();
    int16_t full = 0;
    for (int64_t blank = kPreTabStop - cellColumn_ % kPreTabStop; blank > 0; --blank) {
      lastOutput_ = '!';
      full |= outputText(' ');
    }
    return full;
  }
  if (keepWhiteSpace_ && byte == ' ') {
    lastOutput_ = '!';
  }
  // A preformatted block that opens a list item shows the item's mark on its first line alone.
  if (keepWhiteSpace_ && byte == kCr && tableStack_.empty() && markInForce_ &&
      (paragraph_.formatFlags & kParagraphMarkWidth) == 0) {
    lineEnd();
    return 0;
  }
  // A control's blank goes only between words: none at a line's start or at the end of a cell.
  // A blank after a closed block stands at the start of the line that the block's line end begins.
  if (byte == ' ' && (closingBreakOwed_ || blankLineOwed_) && !keepWhiteSpace_) return 0;
  if (byte > ' ' || keepWhiteSpace_) settleClosingBreak();
  const bool owed = spaceAfterBody_ || (controlBlankOwed_ && lastOutput_ > ' ');
  const bool spaceFirst = owed && byte > ' ' && OutputChar(' ') != 0;
  if (byte > ' ') spaceAfterBody_ = false;
  if (byte >= ' ') controlBlankOwed_ = false;
  return outputText(byte) != 0 || spaceFirst ? 1 : 0;
}

// Quotations alternate between double and single marks as they nest; a closing tag with no quotation open shows none.
int16_t SteHTMLImportFilter::quotationMark(bool closing) {
  if (closing && quotationDepth_ == 0) return 0;
  if (closing) --quotationDepth_;
  const std::string_view mark = kQuotationMarks[quotationDepth_ % 2][closing ? 1 : 0];
  if (!closing) ++quotationDepth_;
  int16_t full = 0;
  for (const char c : mark) full |= textByte(static_cast<uint8_t>(c));
  return full;
}

int16_t SteHTMLImportFilter::ReadNext() {
  output_.clear();
  flushAsked_ = false;
  currentStyle_ = baseStyle_;
  currentFont_ = baseFont_;
  uint8_t byte = 0;
  int16_t readResult = 0;
  bool stop = false;
  while (!stop && !cancelled_ && (readResult = ReadChar(byte)) == 0) {
    // As a browser reads a preformatted block, a line end just after its opening tag only sets the tag on a line
    // of its own.
    if (std::exchange(preOpened_, false) && keepWhiteSpace_ && (byte == kCr || byte == kLf)) {
      if (byte == kCr && PeekChar() == kLf) (void)ReadChar(byte);
      continue;
    }
    if (byte == '&' && !rawMode_ && (PeekChar() > '@' || PeekChar() == '#')) {
      stop = readEntity() != 0;
    } else if (byte == '<') {
      const auto tag = readTag();
      if (tag && !rawMode_ && !collectingTitle_) stop = followBlocks(*tag) != 0;
      // A blank just before the end of a line ends no word, as a browser shows it.
      if (tag && !rawMode_ && !collectingTitle_ && endsLine(*tag)) endLineText();
      if (tag && tag->block && !rawMode_) stop = blockBreak(*tag) != 0;
      if (tag && tag->looks && !rawMode_) stop = blockLook(*tag) != 0 || stop;
      if (tag && tag->control && !rawMode_) controlBlankOwed_ = true;
      if (tag && tag->quotation && !rawMode_ && !collectingTitle_) stop = quotationMark(tag->closing) != 0;
      if (tag && !tag->id.empty() && !rawMode_ && !collectingTitle_) {
        const HtmlAttribute id{0, tag->id};
        if (namePlace(&id)) stop = true;
      }
      if (!tag || tag->group == HtmlGroup::None) continue;
      const bool listingEnd = tag->group == HtmlGroup::Structure &&
                              tag->code == -static_cast<int16_t>(HtmlStructureTag::Listing) &&
                              (!rawMode_ || tag->name == rawTag_);
      if (rawMode_ && !listingEnd) continue;
      if (TagHook(*tag) != 0) continue;
      stop = handleTag(*tag) != 0;
    } else if (collectingTitle_) {
      addToTitle(byte);
    } else if (byte >= ' ' || keepWhiteSpace_) {
      stop = textByte(byte) != 0;
    } else if (lastOutput_ > ' ' && !closingBreakOwed_ && !blankLineOwed_) {
      if (bodyClosed_)
        spaceAfterBody_ = true;
      else
        stop = OutputChar(' ') != 0;
    }
  }
  // Tables that the page leaves open end with it, as a browser ends them: their rows keep their words and formats.
  // So does a link left open: its words still lead where it said.
  if (readResult != 0) {
    while (!tableStack_.empty()) closeTable();
    if (linkOpen_) {
      closeLink(textPosition());
      flushAsked_ = true;
    }
  }
  if (outputWaiting()) styleChanged_ = fontChanged_ = true;
  lastResult_ = readResult;
  return outputWaiting() || flushAsked_ || stop ? 1 : 0;
}

}  // namespace ruvi
