// The character, paragraph, page and table words of the rich-text import, and its pictures.
#include <algorithm>
#include <array>

#include "styledtext/blocks/block_table.h"
#include "styledtext/document/document.h"
#include "styledtext/embedded/embed_record.h"
#include "styledtext/engine/globals.h"
#include "styledtext/rtf/rtf_import_filter.h"
#include "styledtext/streams/insert_stream.h"
#include "styledtext/styles/named_styles.h"

namespace ruvi {
namespace {

constexpr int64_t kPlainPointSize = 0xC0000;
constexpr int64_t kMaxBorderWidth = 7;
constexpr int kMaxCells = kMaxTabs;
// Tables within cells go this many tables deep below the document's own; a deeper level is read at the deepest.
constexpr int64_t kMaxTableLevels = 16;
constexpr int64_t kEverySide = -1;
constexpr int64_t kSingleLineTwips = 240;
// A cell colour of black, which a packed 0 cannot be: 0 is no colour of its own.
constexpr int64_t kBlackCellColor = 0x010101;

int64_t sideShift(int64_t side) { return side < 0 ? 0 : side; }

}  // namespace

int16_t SteRTFImportFilter::finishCharacterWord(int16_t answer) {
  if (inSheet_) return 0;
  styleChanged_ = styleChanged_ || !(currentStyle_ == groupStyle_);
  if (styleChanged_ && groupStyle_.styleId > 0) {
    // Changed, a named style's definition becomes a style derived from it, which holds no use of its own.
    groupStyle_.styleId = -groupStyle_.styleId;
    groupStyle_.bookkeeping &= ~int64_t{kBookkeepingDefinition};
  }
  if (!outputWaiting()) {
    currentStyle_ = groupStyle_;
    return answer;
  }
  return static_cast<int16_t>(answer | (styleChanged_ ? 1 : 0));
}

// The paragraph takes the document's default style again, and so does the text's link to a named style: its
// formatting stays, now its own over the default style's, so that a paragraph after a heading is no heading.
int16_t SteRTFImportFilter::leaveNamedStyle() {
  const StyleMapEntry* normal = FindStyleEntry(0);
  const int64_t index = normal ? normal->namedIndex : 0;
  if (groupStyle_.namedStyleIndex == 0 || groupStyle_.namedStyleIndex == index) return 0;
  SteStyleRecord definition;
  if (normal) ste_GetNamedStyle(workingDocument(), index, &definition, nullptr, nullptr);
  groupStyle_.namedStyleIndex = index;
  groupStyle_.styleId = definition.styleId > 0 ? -definition.styleId : 0;
  groupStyle_.bookkeeping &= ~int64_t{kBookkeepingDefinition};
  return finishCharacterWord(0);
}

void SteRTFImportFilter::selectFont(int16_t number) {
  const auto found = std::find_if(rtfFonts_.begin(), rtfFonts_.end(),
                                  [&](const SteFontRecord& font) { return font.familyNumber == number; });
  if (found == rtfFonts_.end()) return;
  groupFont_.name = found->name;
  // A font chosen by its number stands in for no other: the name that a named style's missing font left as the
  // alternate would name the chosen one wherever the text is written out.
  groupFont_.alternateName = found->alternateName;
  groupFont_.charSet = found->charSet;
}

int16_t SteRTFImportFilter::takeFont(int16_t number) {
  selectFont(number);
  fontChanged_ = fontChanged_ || !(currentFont_ == groupFont_);
  if (outputWaiting()) return fontChanged_ ? 1 : 0;
  currentFont_ = groupFont_;
  return 0;
}

int16_t SteRTFImportFilter::CharacterWord(const RtfControlWord& word) {
  const int16_t n = word.number;
  // A word of a face turns it off with the number 0, as every face word of rich text does.
  const int16_t onOff = word.hasNumber && n == 0 ? 0 : -1;
  auto& attributes = groupStyle_.attributes;
  int16_t answer = 0;
  switch (static_cast<RtfCharacter>(word.index)) {
    case RtfCharacter::Ansicpg:
      // Code pages run past the short numbers of the other words: UTF-8's is 65001, GB18030's 54936.
      codePage_ = static_cast<int32_t>(std::clamp<int64_t>(word.count, 0, INT32_MAX));
      break;
    case RtfCharacter::Uc: fallbackCount_ = std::max<int16_t>(0, n); return 0;
    case RtfCharacter::B: attributes[kAttrBold] = onOff; break;
    case RtfCharacter::I: attributes[kAttrItalic] = onOff; break;
    case RtfCharacter::Ul:
      // With the number 0 it ends every kind of underline, as "ulnone" does.
      if (onOff != 0) {
        attributes[kAttrUnderline] = onOff;
        break;
      }
      [[fallthrough]];
    case RtfCharacter::Ulnone:
      for (const int kind : {kAttrUnderline, kAttrDottedUnderline, kAttrDoubleUnderline, kAttrWordUnderline})
        attributes[kind] = 0;
      break;
    case RtfCharacter::Outl: attributes[kAttrOutline] = onOff; break;
    case RtfCharacter::Caps: attributes[kAttrAllCaps] = onOff; break;
    case RtfCharacter::Scaps: attributes[kAttrSmallCaps] = onOff; break;
    case RtfCharacter::Shad: attributes[kAttrShadow] = onOff; break;
    case RtfCharacter::Strike: attributes[kAttrStrikethrough] = onOff; break;
    case RtfCharacter::Uld: attributes[kAttrDottedUnderline] = onOff; break;
    case RtfCharacter::Uldb: attributes[kAttrDoubleUnderline] = onOff; break;
    case RtfCharacter::Ulw: attributes[kAttrWordUnderline] = onOff; break;
    case RtfCharacter::V: attributes[kAttrHidden] = onOff; break;
    case RtfCharacter::Dn: attributes[kAttrSubscript] = static_cast<int16_t>(n / 2); break;
    case RtfCharacter::Up: attributes[kAttrSuperscript] = static_cast<int16_t>(n / 2); break;
    // Letter spacing in quarter points, as the export writes it.
    case RtfCharacter::Expnd: groupStyle_.charSpacing = int64_t{n} * (int64_t{1} << 14); break;
    case RtfCharacter::Cchs:
    case RtfCharacter::Fcharset:
      groupFont_.charSet = n;
      if (!outputWaiting()) currentFont_.charSet = n;
      break;
    case RtfCharacter::Cf:
      if (n >= 0 && static_cast<size_t>(n) < rtfColors_.size()) groupStyle_.textColor = rtfColors_[n];
      break;
    // A highlight, or a character's shading, in a colour of the table; 0, the table's automatic colour, is none.
    case RtfCharacter::Highlight:
    case RtfCharacter::Cb:
    case RtfCharacter::Chcbpat:
      if (n > 0 && static_cast<size_t>(n) < rtfColors_.size()) {
        groupStyle_.backColor = rtfColors_[n];
        groupStyle_.backColor.spare = kSteHighlightMark;
      } else if (n == 0) {
        groupStyle_.backColor = globals().defaultStyle.backColor;
      }
      break;
    case RtfCharacter::F:
      if (inSheet_) sheetFontNumber_ = n;
      answer = takeFont(n);
      break;
    case RtfCharacter::Fs:
      // A negative size is none, and leaves the size as it was; no size is below a point.
      if (n >= 0) groupStyle_.pointSize = std::clamp<int64_t>(n / 2, 1, pointSizeLimit_) << 16;
      break;
    case RtfCharacter::Plain:
      // Plain resets the font too, to the document's default, as word processors and converters read it.
      groupStyle_ = globals().defaultStyle;
      groupStyle_.pointSize = kPlainPointSize;
      scriptBaseSize_ = 0;
      answer = takeFont(defaultFontNumber_);
      break;
    case RtfCharacter::S:
      if (!inSheet_) {
        if (const StyleMapEntry* entry = FindStyleEntry(n)) {
          ste_GetNamedStyle(workingDocument(), entry->namedIndex, &groupStyle_, &groupFont_, &groupParagraph_);
          // The text is in the font table's entry that the definition named, as a word processor names it again
          // after the number: its character set chooses how the bytes read, where the style's own font may be
          // another that stands in for one not installed.
          selectFont(entry->fontNumber);
          scriptBaseSize_ = 0;
        }
        fontChanged_ = fontChanged_ || !(currentFont_ == groupFont_);
        if (!outputWaiting()) {
          currentFont_ = groupFont_;
        } else {
          answer = fontChanged_ ? 1 : 0;
        }
      } else {
        sheetNumber_ = n;
        sheetCharacterStyle_ = false;
      }
      break;
    case RtfCharacter::Cs:
      if (inSheet_) {
        sheetNumber_ = n;
        sheetCharacterStyle_ = true;
        break;
      }
      // The look a character style gives is laid over the group's, as the words written beside it may change again.
      for (const CharacterStyle& style : characterStyles_) {
        if (style.number != n) continue;
        ste_CopyMasked(groupStyle_, style.look, style.given);
        if (style.fontNumber) answer = takeFont(*style.fontNumber);
        break;
      }
      break;
    case RtfCharacter::Sub:
    case RtfCharacter::Super: {
      // A text is raised or lowered once, from the size it had before: one of the two words takes the other's
      // place, and "nosupersub" brings the size back.
      const bool sub = static_cast<RtfCharacter>(word.index) == RtfCharacter::Sub;
      if (scriptBaseSize_ == 0) scriptBaseSize_ = groupStyle_.pointSize;
      groupStyle_.pointSize = (scriptBaseSize_ >> 1) + (scriptBaseSize_ >> 2);
      attributes[sub ? kAttrSubscript : kAttrSuperscript] = 3;
      attributes[sub ? kAttrSuperscript : kAttrSubscript] = 0;
      groupStyle_.auxWord5 = 0;
      break;
    }
    case RtfCharacter::Nosupersub:
      attributes[kAttrSubscript] = attributes[kAttrSuperscript] = 0;
      if (scriptBaseSize_ != 0) groupStyle_.pointSize = scriptBaseSize_;
      scriptBaseSize_ = 0;
      break;
    case RtfCharacter::Tc:
    case RtfCharacter::Xe:
      if ((importFlags_ & 0x800) != 0) {
        const auto depth = static_cast<int64_t>(groupStack_.size());
        (static_cast<RtfCharacter>(word.index) == RtfCharacter::Xe ? indexEntryDepth_ : contentsEntryDepth_) = depth;
        entryText_.clear();
        entryStart_ = textPosition();
      }
      break;
    default: break;
  }
  return finishCharacterWord(answer);
}

SteTabRecord& SteRTFImportFilter::definedCell() {
  // The row's columns so far, less those that merged cells added to the cells before them.
  const int64_t c = std::clamp<int64_t>(rowRecord_.tableBlock[kTableColumns] - spansAdded_, 0, kMaxCells - 1);
  return rowRecord_.tabs[c];
}

SteTabRecord& SteRTFImportFilter::textCell() {
  return rowRecord_.tabs[std::clamp<int64_t>(textCell_, 0, kMaxCells - 1)];
}

void SteRTFImportFilter::setBorderStyle(uint32_t bit, uint32_t everySide) {
  int64_t& target = inTable() ? definedCell().tabLeader : groupParagraph_.tableBlock[kTableBorderFlags];
  target |= borderSide_ == kEverySide ? everySide : int64_t{bit} << sideShift(borderSide_);
}

int16_t SteRTFImportFilter::ParagraphWord(const RtfControlWord& word) {
  if (inEntry()) return 0;
  const int16_t u = TwipsToUnits(word.number, false);
  namespace f = paragraph_field;
  SteParagraphRecord& p = groupParagraph_;
  int64_t& borders = p.tableBlock[kTableBorderFlags];
  const auto which = static_cast<RtfParagraph>(word.index);
  auto side = [&](uint32_t bit, int64_t shift) {
    borders |= bit;
    p.tableBlock[kTableBorderSpacing] = 2;
    borderSide_ = shift;
    basedOnMask_.clear(f::tableBlock + size_t{kTableBorderFlags});
  };
  switch (which) {
    case RtfParagraph::Box:
      borders |= 0x01010101;
      p.tableBlock[kTableBorderSpacing] = 2;
      borderSide_ = kEverySide;
      basedOnMask_.clear(f::tableBlock + size_t{kTableBorderFlags});
      break;
    case RtfParagraph::Brdrl: side(0x1, 0); break;
    case RtfParagraph::Brdrr: side(0x100, 8); break;
    case RtfParagraph::Brdrt: side(0x10000, 16); break;
    case RtfParagraph::Brdrb: side(0x1000000, 24); break;
    case RtfParagraph::Brdrcf:
      if (word.number >= 0 && static_cast<size_t>(word.number) < rtfColors_.size()) {
        const SteColor& c = rtfColors_[word.number];
        int64_t packed = (c.red >> 8) | (c.green >> 8) << 8 | int64_t{c.blue >> 8} << 16;
        // A colour given as a row's cells are defined is the row's, which its cells' paragraphs take when they
        // begin; black there is a colour, where none is the default grey.
        const bool defining = rowOpen_ != 0 && tableParagraphs_ == 0;
        if (defining && packed == 0) packed = kBlackCellColor;
        for (SteParagraphRecord* format : {&p, defining ? &rowRecord_ : nullptr}) {
          if (!format) continue;
          switch (borderSide_) {
            case kEverySide: format->borderColors.fill(packed); break;
            case 0: format->borderColors[0] = packed; break;
            case 16: format->borderColors[1] = packed; break;
            case 8: format->borderColors[2] = packed; break;
            case 24: format->borderColors[3] = packed; break;
            default: break;
          }
        }
      }
      break;
    case RtfParagraph::Brdrdb: setBorderStyle(0x40, 0x40404040); break;
    case RtfParagraph::Brdrdot: setBorderStyle(0x10, 0x10101010); break;
    case RtfParagraph::Brdrsh: setBorderStyle(0x20, 0x21012101); break;
    case RtfParagraph::Brdremboss:
    case RtfParagraph::Brdroutset: setBorderStyle(kSideBevel, kSideBevel * 0x01010101U); break;
    case RtfParagraph::Brdrth: {
      int64_t& target = inTable() ? definedCell().tabLeader : borders;
      if (borderSide_ == kEverySide) {
        const int64_t b = borders;
        target = (target & ~int64_t{0xFFFFFFFF}) | ((target & 0xF8F8F8F8) | ((b + (b & 0x03030303)) & 0xFFFFFFFF));
      } else {
        const int64_t shift = sideShift(borderSide_);
        const int64_t w = (borders >> shift) & 0x7;
        target = (target & ~(int64_t{0x7} << shift)) | (std::min<int64_t>(2 * w, kMaxBorderWidth) << shift);
      }
      break;
    }
    case RtfParagraph::Brdrw: {
      // A line thinner than a point, as word processors write their usual half-point border, is the thinnest line:
      // a width of 0 would leave a plain side no border at all.
      const int64_t thinnest = word.number > 0 ? 1 : 0;
      const int64_t w = std::clamp<int64_t>(u, thinnest, kMaxBorderWidth);
      int64_t& target = inTable() ? definedCell().tabLeader : borders;
      if (borderSide_ == kEverySide) {
        target = (target & ~int64_t{0x07070707}) | (w * 0x01010101);
      } else {
        const int64_t shift = sideShift(borderSide_);
        target = (target & ~(int64_t{0x7} << shift)) | (w << shift);
      }
      basedOnMask_.clear(f::tableBlock + size_t{kTableBorderFlags});
      break;
    }
    case RtfParagraph::Brsp:
      p.tableBlock[kTableBorderSpacing] = u;
      basedOnMask_.clear(f::tableBlock + size_t{kTableBorderSpacing});
      break;
    case RtfParagraph::Fi:
      p.firstIndent = u;
      indentsEnded_ = false;
      basedOnMask_.clear(f::firstIndent);
      break;
    case RtfParagraph::Li:
      p.leftIndent = u;
      indentsEnded_ = false;
      basedOnMask_.clear(f::leftIndent);
      break;
    case RtfParagraph::Ri:
      p.rightIndent = u;
      indentsEnded_ = false;
      basedOnMask_.clear(f::rightIndent);
      break;
    case RtfParagraph::Outlinelevel:
      p.paraWord6 = word.number >= 0 && word.number < kRtfOutlineLevels ? static_cast<int16_t>(word.number + 1) : 0;
      basedOnMask_.clear(f::paraWord6);
      break;
    case RtfParagraph::Pard: {
      p = plainParagraph();
      paragraphList_ = paragraphListLevel_ = 0;
      listMarkPending_ = false;
      // Within a list item's mark or a text box, which keep the paragraph they stand in, the words stay in the table
      // that paragraph stands in, at its level.
      const bool kept = !keptParagraphs_.empty();
      tableParagraphs_ = kept ? keptParagraphs_.back().tableParagraphs : int16_t{0};
      paragraphLevel_ = kept ? keptParagraphs_.back().level : 0;
      cellKind_.reset();
      lineSpacingTwips_ = 0;
      basedOnMask_ = {};
      indentsEnded_ = false;
      return inSheet_ ? 0 : leaveNamedStyle();
    }
    case RtfParagraph::Qc:
    case RtfParagraph::Qj:
    case RtfParagraph::Ql:
    case RtfParagraph::Qr: {
      const int16_t cellKinds[] = {2, 4, 0, 3};
      const int16_t alignments[] = {kAlignCentre, kAlignJustify, kAlignLeft, kAlignRight};
      const int i = static_cast<int>(which) - static_cast<int>(RtfParagraph::Qc);
      // In a table the paragraph aligns the cell its text stands in, which a table within a cell tells only once
      // the text comes: its level's words may follow the alignment's.
      cellKind_ = cellKinds[i];
      if (!inTable()) {
        p.alignment = alignments[i];
        basedOnMask_.clear(f::alignment);
      }
      break;
    }
    case RtfParagraph::Sa:
      p.spaceAfter = std::abs(u);
      basedOnMask_.clear(f::spaceAfter);
      break;
    case RtfParagraph::Sb:
      p.spaceBefore = std::abs(u);
      basedOnMask_.clear(f::spaceBefore);
      break;
    case RtfParagraph::Shading:
      if (const auto grey = ShadingGrey(word.number)) p.tableBlock[kTableShading] = *grey;
      break;
    // A background colour from the colour table, as word processors give a paragraph's fill; 0, the table's
    // automatic colour, is none.
    case RtfParagraph::Cbpat:
      if (word.number > 0 && static_cast<size_t>(word.number) < rtfColors_.size()) {
        const SteColor& c = rtfColors_[static_cast<size_t>(word.number)];
        const int64_t packed = (c.red >> 8) | (c.green >> 8) << 8 | int64_t{c.blue >> 8} << 16;
        p.tableBlock[kTableShading] = packed == 0 ? kBlackCellColor : packed;
      }
      break;
    case RtfParagraph::Sl:
      if ((importFlags_ & 0x08000000) != 0) {
        p.lineLeading = std::max<int64_t>(std::abs(u) - (groupStyle_.pointSize >> 16), 0);
        p.lineSpacing1 = 0;
      } else {
        // A negative spacing is the height of every line; a positive one the least, which a line of taller text
        // passes, as word processors write "at least".
        p.lineSpacing1 = -u;
      }
      lineSpacingTwips_ = word.number;
      basedOnMask_.clear(f::lineSpacing1);
      break;
    case RtfParagraph::Slmult:
      // The spacing just given is a multiple of a single line, which is 240: it grows with the text.
      if (word.number != 0 && lineSpacingTwips_ > 0) {
        p.lineSpacing2 = (lineSpacingTwips_ << 16) / kSingleLineTwips;
        p.lineSpacing1 = 0;
        basedOnMask_.clear(f::lineSpacing2);
      }
      break;
    case RtfParagraph::Tldot:
    case RtfParagraph::Tleq:
    case RtfParagraph::Tlhyph:
    case RtfParagraph::Tlmdot:
    case RtfParagraph::Tlth:
    case RtfParagraph::Tlul:
      if (p.tabCount < kMaxTabs) {
        p.tabs[p.tabCount].tabLeader = which == RtfParagraph::Tldot    ? kLeaderDots
                                       : which == RtfParagraph::Tlhyph ? kLeaderDashes
                                       : which == RtfParagraph::Tleq   ? kLeaderDoubleLine
                                       : which == RtfParagraph::Tlmdot ? kLeaderMiddleDots
                                                                       : kLeaderLine;
      }
      break;
    case RtfParagraph::Tqc:
    case RtfParagraph::Tqr:
    case RtfParagraph::Tqdec:
      if (p.tabCount < kMaxTabs) {
        p.tabs[p.tabCount].tabKind = which == RtfParagraph::Tqc ? 2 : which == RtfParagraph::Tqr ? 3 : 4;
      }
      break;
    case RtfParagraph::Tx:
      if (p.tabCount < kMaxTabs) {
        SteTabRecord& tab = p.tabs[p.tabCount];
        if (tab.tabKind == 0) tab.tabKind = 1;
        tab.tabPosition = std::max<int64_t>(u + workingDocument().tabShift, 0);
        ++p.tabCount;
        basedOnMask_.clear(f::tabCount);
        for (int i = 0; i < kMaxTabs; ++i) basedOnMask_.clear(f::tabs + i);
      }
      break;
    default: break;
  }
  if (!inSheet_ && p.paraValue1 > 0) p.paraValue1 = -p.paraValue1;
  return 0;
}

int16_t SteRTFImportFilter::PageWord(uint16_t index, int16_t number) {
  const int16_t u = TwipsToUnits(number, false);
  SteRect margins = pageSettings_.rect(kPageMarginsAt);
  SteRect paper = pageSettings_.rect(kPagePaperAt);
  int64_t* field = nullptr;
  switch (static_cast<RtfPage>(index)) {
    case RtfPage::Margt: field = &margins.top; break;
    case RtfPage::Margl: field = &margins.left; break;
    case RtfPage::Margb: field = &margins.bottom; break;
    case RtfPage::Margr: field = &margins.right; break;
    case RtfPage::Paperh: field = &paper.bottom; break;
    case RtfPage::Paperw: field = &paper.right; break;
    case RtfPage::Deftab:
      // Every paragraph from here on takes it, and the one in force now.
      if (u > 0) tabInterval_ = groupParagraph_.tabInterval = u;
      return 0;
  }
  if (field && *field != u) {
    *field = u;
    pageSettingsPresent_ = true;
    pageSettings_.setRect(kPageMarginsAt, margins);
    pageSettings_.setRect(kPagePaperAt, paper);
  }
  return 0;
}

int16_t SteRTFImportFilter::beginRow() {
  // A row of a table within a cell is defined after its cells, whose paragraphs have aligned them already.
  std::array<int64_t, kMaxCells> kinds{};
  if (!tableLevels_.empty()) {
    for (size_t c = 0; c < kinds.size(); ++c) kinds[c] = rowRecord_.tabs[c].tabKind;
  }
  rowOpen_ = 1;
  tableParagraphs_ = 0;
  textCell_ = 0;
  if (tableLevels_.empty()) {
    mergedCells_.reset();
    spansAdded_ = 0;
    mergeNext_ = false;
    mergedDownFrom_ = mergedDown_ = rowMergesDown_ = false;
  }
  rowRecord_ = plainParagraph();
  // The row takes the indents given for what follows; those of a paragraph that ended before it, which last until a
  // \pard, are none of the row's, or a table after a list would have its first row out of line with the rows after
  // it.
  const SteParagraphRecord& indents = indentsEnded_ ? rowRecord_ : groupParagraph_;
  rowRecord_.firstIndent = indents.firstIndent;
  rowRecord_.rightIndent = indents.rightIndent;
  rowRecord_.leftIndent = indents.leftIndent;
  // The rows of a table touch: the space that the normal paragraphs of a style sheet put between them is none of
  // the table's.
  rowRecord_.spaceBefore = rowRecord_.spaceAfter = 0;
  rowRecord_.tableBlock[kTableBitField8] = static_cast<int64_t>(defaultRowBorder_);
  rowRecord_.tableBlock[kTableBorderSpacing] = 1;
  rowRecord_.tableBlock[kTableAddedBorders] = 0x01010101;
  rowRecord_.tableBlock[kTableCellMargin] = 2;
  // Rows with nothing between them form one table; any text starts a new one.
  if (textSinceRow_ != 0) tableId_ = ste_NextUniqueId(workingDocument());
  rowRecord_.tableBlock[kTableId] = tableId_;
  textSinceRow_ = 0;
  lastCellRight_ = 0;
  if (!tableLevels_.empty()) {
    for (size_t c = 0; c < kinds.size(); ++c) rowRecord_.tabs[c].tabKind = kinds[c];
  }
  return outputWaiting() ? 1 : 0;
}

void SteRTFImportFilter::settleTableLevel(bool text) {
  if (inSheet_ || footnoteDepth_ > 0) return;
  goToTableLevel(paragraphLevel_);
  if (const auto kind = std::exchange(cellKind_, std::nullopt); kind && inTable()) {
    textCell().tabKind = *kind;
    // The row's paragraph, taken from the row by "intbl", has its cells too: a row whose cells share one "intbl"
    // aligns each as its words say, as one that gives each cell its own does.
    if (tableParagraphs_ > 0 && groupParagraph_.isTable()) {
      groupParagraph_.tabs[static_cast<size_t>(std::clamp<int64_t>(textCell_, 0, kMaxCells - 1))].tabKind = *kind;
    }
  }
  // What follows a table within a cell, in that cell, goes on a line of its own.
  if (text && std::exchange(lineAfterTable_, false)) {
    OutputChar(static_cast<uint8_t>(globals().lineBreakChar));
    cellParagraphEnd_ = textPosition();  // a cell that ends here ends with the table
  }  // A list item whose writer gave it no mark begins with the one its list level describes.
  if (text && listMarkPending_) outputListMark();
}

void SteRTFImportFilter::goToTableLevel(int64_t level) {
  const SteGlobals& g = globals();
  const auto depth = static_cast<size_t>(std::clamp<int64_t>(level - 1, 0, kMaxTableLevels));
  while (tableLevels_.size() > depth) {
    const bool anchored = EndNestedText();
    TableLevel around = std::move(tableLevels_.back());
    tableLevels_.pop_back();
    rowRecord_ = around.rowRecord;
    rowOpen_ = around.rowOpen;
    tableParagraphs_ = around.tableParagraphs;
    tableId_ = around.tableId;
    lastCellRight_ = around.lastCellRight;
    textSinceRow_ = around.textSinceRow;
    textCell_ = around.textCell;
    currentParagraph_ = around.currentParagraph;
    paragraphChanged_ = around.paragraphChanged;
    // The cell around goes on; a cell that ends there ends with the table.
    groupParagraph_ = rowRecord_;
    cellParagraphEnd_ = around.cellParagraphEnd;
    lineAfterTable_ = anchored;
  }
  // A table within a cell stands in a cell of the table around it, on a line of its own among the cell's lines.
  while (tableLevels_.size() < depth && inTable()) {
    lineAfterTable_ = false;  // a table after a table, as one that begins a row of one, stands right after it
    const uint8_t last = lastOutput_;
    if (textPosition() > 0 && last != g.lineBreakChar && last != g.tabChar && last != g.paraBreakChar)
      OutputChar(static_cast<uint8_t>(g.lineBreakChar));
    if (cellParagraphEnd_ == textPosition()) cellParagraphEnd_ = -1;  // the line is the table's
    tableLevels_.push_back({rowRecord_, rowOpen_, tableParagraphs_, tableId_, lastCellRight_, textSinceRow_, textCell_,
                            cellParagraphEnd_, currentParagraph_, paragraphChanged_});
    BeginNestedText();
    rowRecord_ = plainParagraph();
    groupParagraph_ = rowRecord_;
    rowOpen_ = 0;
    tableParagraphs_ = 1;  // its rows are defined after their cells, at their ends
    tableId_ = lastCellRight_ = textCell_ = 0;
    textSinceRow_ = 1;
    cellParagraphEnd_ = -1;
    paragraphChanged_ = false;
  }
}

// A row of a table within a cell ends after the words that define it, which the row takes as its format.
int16_t SteRTFImportFilter::endNestedRow() {
  if (tableLevels_.empty()) return 0;
  const SteGlobals& g = globals();
  lineAfterTable_ = false;
  if (cellParagraphEnd_ == textPosition()) dropLastOutput(static_cast<uint8_t>(g.lineBreakChar));
  dropLastOutput(static_cast<uint8_t>(g.tabChar));
  OutputChar(static_cast<uint8_t>(g.paraBreakChar));
  groupParagraph_ = rowRecord_;
  rowOpen_ = tableParagraphs_ = 0;
  textCell_ = 0;
  cellParagraphEnd_ = -1;
  currentParagraph_ = groupParagraph_;
  paragraphChanged_ = true;
  for (SteTabRecord& cell : rowRecord_.tabs) cell.tabKind = 0;  // the next row's paragraphs align its own cells
  return 1;
}

// Cells merged down a column stay a cell of each row, drawn as one: the first has no bottom side, those merged into
// it no top side. The sides that the row adds to every cell would draw them again, so once a row has such a cell,
// each of its cells holds those sides itself, as it is drawn, and the row adds none.
void SteRTFImportFilter::mergeDown(int64_t slot) {
  const auto fold = [&](int64_t c) {
    int64_t& sides = rowRecord_.tabs[static_cast<size_t>(c)].tabLeader;
    sides = (sides != 0 ? sides : rowRecord_.tableBlock[kTableBorderFlags]) | foldedBorders_;
  };
  if (!rowMergesDown_) {
    rowMergesDown_ = true;
    foldedBorders_ = std::exchange(rowRecord_.tableBlock[kTableAddedBorders], 0);
    for (int64_t c = 0; c < slot; ++c) fold(c);
  }
  fold(slot);
  int64_t& sides = rowRecord_.tabs[static_cast<size_t>(slot)].tabLeader;
  if (mergedDownFrom_) sides &= ~(int64_t{0xFF} << 24);
  if (mergedDown_) sides &= ~(int64_t{0xFF} << 16);
}

int16_t SteRTFImportFilter::TableWord(uint16_t index, int16_t number) {
  const int16_t u = TwipsToUnits(number, false);
  int64_t& cells = rowRecord_.tableBlock[kTableColumns];
  const SteGlobals& g = globals();
  switch (static_cast<RtfTable>(index)) {
    case RtfTable::Cell:
    case RtfTable::Nestcell:
      if (static_cast<RtfTable>(index) == RtfTable::Cell) {
        paragraphLevel_ = std::min<int64_t>(paragraphLevel_, 1);  // the cell of a table in the document's own text
        settleTableLevel(false);
      } else if (settleTableLevel(false); tableLevels_.empty()) {
        // A cell of a table within a cell that no level announced: its words stay apart within the cell around.
        return OutputChar(' ');
      }
      lineAfterTable_ = false;
      if (cellParagraphEnd_ == textPosition()) dropLastOutput(static_cast<uint8_t>(g.lineBreakChar));
      cellParagraphEnd_ = -1;
      // A cell of the document's own table that the next one is merged into goes on in it, the merged cell's words on
      // a line of their own, as a paragraph of the cell; an empty merged cell adds no line.
      if (tableLevels_.empty() && ++cellsEnded_ < kMaxCells && mergedCells_[static_cast<size_t>(cellsEnded_)]) {
        const int16_t full = OutputChar(static_cast<uint8_t>(g.lineBreakChar));
        cellParagraphEnd_ = textPosition();
        return full;
      }
      ++textCell_;
      return OutputChar(static_cast<uint8_t>(g.tabChar));
    case RtfTable::Itap: paragraphLevel_ = number; return 0;
    case RtfTable::Nestrow: return endNestedRow();
    case RtfTable::Nonesttables:
      // What a writer puts here for readers that know no tables within cells.
      SkipGroup();
      return 0;
    case RtfTable::Cellx:
      if (cells < kMaxCells) {
        const int64_t width = u - lastCellRight_;
        lastCellRight_ = u;
        const int64_t slot = cells - spansAdded_;
        if (std::exchange(mergeNext_, false) && slot > 0 && tableLevels_.empty()) {
          // The cell before spans one column more, as wide as both; the right side defined for the merged one is its
          // own, and the slot that the merged one was being defined in stays free.
          SteTabRecord& merged = rowRecord_.tabs[static_cast<size_t>(slot - 1)];
          SteTabRecord& defined = rowRecord_.tabs[static_cast<size_t>(slot)];
          merged.tabPosition += width;
          const int64_t span = std::max<int64_t>(merged.tabKind >> 24 & 0xFF, 1) + 1;
          merged.tabKind = (merged.tabKind & 0xFFFFFF) | span << 24;
          // In a row whose cells hold the sides added to every cell, the merged one's right side is one of those.
          const int64_t definedSides =
              rowMergesDown_ ? (defined.tabLeader != 0 ? defined.tabLeader : rowRecord_.tableBlock[kTableBorderFlags]) |
                                   foldedBorders_
                             : defined.tabLeader;
          merged.tabLeader = (merged.tabLeader & ~int64_t{0xFF00}) | (definedSides & 0xFF00);
          defined = SteTabRecord();
          mergedCells_.set(static_cast<size_t>(cells));
          ++spansAdded_;
        } else {
          rowRecord_.tabs[static_cast<size_t>(slot)].tabPosition = width;
          if (rowRecord_.tableBlock[1] == 0) rowRecord_.tableBlock[1] = width;
          rowRecord_.tabCount = static_cast<int16_t>(slot + 1);
          if ((mergedDownFrom_ || mergedDown_ || rowMergesDown_) && tableLevels_.empty()) mergeDown(slot);
        }
        mergedDownFrom_ = mergedDown_ = false;
        ++cells;
      }
      return 0;
    case RtfTable::Clbrdrl:
      definedCell().tabLeader |= 0x1;
      borderSide_ = 0;
      return 0;
    case RtfTable::Clbrdrr:
      definedCell().tabLeader |= 0x100;
      borderSide_ = 8;
      return 0;
    case RtfTable::Clbrdrt:
      definedCell().tabLeader |= 0x10000;
      borderSide_ = 16;
      return 0;
    case RtfTable::Clbrdrb:
      definedCell().tabLeader |= 0x1000000;
      borderSide_ = 24;
      return 0;
    case RtfTable::Clshdng:
      if (const auto grey = ShadingGrey(number)) definedCell().tabRef = *grey;
      return 0;
    case RtfTable::Clcbpat:
      // The cell's own colour from the colour table, as word processors give a cell's background.
      if (number >= 0 && static_cast<size_t>(number) < rtfColors_.size()) {
        const SteColor& c = rtfColors_[static_cast<size_t>(number)];
        const int64_t packed = (c.red >> 8) | (c.green >> 8) << 8 | int64_t{c.blue >> 8} << 16;
        definedCell().tabRef = packed == 0 ? kBlackCellColor : packed;
      }
      return 0;
    case RtfTable::Clmrg: mergeNext_ = true; return 0;
    case RtfTable::Clvmgf: mergedDownFrom_ = true; return 0;
    case RtfTable::Clvmrg: mergedDown_ = true; return 0;
    case RtfTable::Intbl:
      groupParagraph_ = rowRecord_;
      ++tableParagraphs_;
      paragraphLevel_ = std::max<int64_t>(paragraphLevel_, 1);
      return 0;
    case RtfTable::Row: {
      goToTableLevel(1);
      lineAfterTable_ = false;
      // The separator that ends the last cell goes: the row ends with its paragraph break.
      dropLastOutput(static_cast<uint8_t>(g.tabChar));
      OutputChar(static_cast<uint8_t>(g.paraBreakChar));
      if (--rowOpen_ <= 0) rowOpen_ = tableParagraphs_ = 0;
      textCell_ = cellsEnded_ = 0;
      paragraphChanged_ = paragraphChanged_ || !(currentParagraph_ == groupParagraph_);
      if (paragraphChanged_) currentParagraph_ = groupParagraph_;
      return 1;
    }
    case RtfTable::Trbrdrl: rowRecord_.tableBlock[kTableBorderFlags] |= 0x1; return 0;
    case RtfTable::Trbrdrr: rowRecord_.tableBlock[kTableBorderFlags] |= 0x100; return 0;
    case RtfTable::Trbrdrt: rowRecord_.tableBlock[kTableBorderFlags] |= 0x10000; return 0;
    case RtfTable::Trbrdrb: rowRecord_.tableBlock[kTableBorderFlags] |= 0x1000000; return 0;
    case RtfTable::Trbrdrh:
    case RtfTable::Trbrdrv: {
      const int64_t bit = static_cast<RtfTable>(index) == RtfTable::Trbrdrh ? 0x1000000 : 0x100;
      for (int64_t c = 0; c < std::min<int64_t>(cells, kMaxCells); ++c) rowRecord_.tabs[c].tabLeader |= bit;
      return 0;
    }
    case RtfTable::Trql: rowRecord_.alignment = kAlignLeft; return 0;
    case RtfTable::Trleft:
      // The cells' edges are measured from the text's left edge, so the first cell begins where the row does.
      rowRecord_.leftIndent = lastCellRight_ = std::max<int64_t>(u, 0);
      return 0;
    default: return 0;
  }
}

int16_t SteRTFImportFilter::BeginPicture(bool object) {
  pictureWidth_ = pictureHeight_ = 0;
  pictureScaleX_ = pictureScaleY_ = kFullPictureScale;
  pictureInPixels_ = pictureGoalWidth_ = pictureGoalHeight_ = false;
  picturePixelWidth_ = picturePixelHeight_ = 0;
  pictureCrop_ = {};
  pictureKind_ = object ? int64_t{kEmbedArray} : 0;
  binCount_ = 0;
  bool objectMode = object;
  objectHeader_.clear();
  if (object) {
    lastObject_.reset();
    source_.StartCapture();
  }
  // The capture ends however the object's words end.
  const auto endCapture = [&] {
    if (source_.capturing()) (void)source_.TakeCapture();
  };
  int depth = 0;
  uint8_t byte = 0;
  pictureWords_ = true;
  const struct WordsRead {
    bool& reading;
    ~WordsRead() { reading = false; }
  } wordsRead{pictureWords_};
  while (true) {
    const uint8_t next = PeekChar();
    const bool hex = (next >= '0' && next <= '9') || (next >= 'a' && next <= 'f') || (next >= 'A' && next <= 'F');
    // A picture that ends here has no bytes: it may still hold its place, as the frame that an export writes does.
    const bool ends = next == '}' && pictureKind_ != 0;
    if (depth <= 0 && !objectMode && (hex || ends || binCount_ != 0)) break;
    if (ReadChar(byte) != 0) {
      endCapture();
      return 0;
    }
    if (byte == '{') {
      PushGroup();
      ++depth;
    } else if (byte == '}') {
      PopGroup();
      if (--depth < 0) {  // the group ended before any data
        endCapture();
        return 0;
      }
    } else if (byte == '\\') {
      const RtfControlWord word = ReadControlWord();
      if (word.list == RtfList::Document && static_cast<RtfDocument>(word.index) == RtfDocument::Objdata) {
        objectMode = false;
        depth = 0;
        // The object's words that name its class and size, as far as the group that holds its data, are kept to
        // be written again with it.
        if (source_.capturing()) {
          const std::string words = source_.TakeCapture();
          const size_t open = words.rfind('{');
          const std::string_view data = open != std::string::npos ? std::string_view(words).substr(open) : "";
          if (data.starts_with("{\\*\\objdata") || data.starts_with("{\\objdata"))
            objectHeader_ = words.substr(0, open);
          while (!objectHeader_.empty() && static_cast<uint8_t>(objectHeader_.back()) <= ' ') objectHeader_.pop_back();
        }
      } else if (word.list == RtfList::Document && static_cast<RtfDocument>(word.index) == RtfDocument::Result) {
        // An object whose data has not come is shown by its result alone, which is read as the text around it is.
        if (objectMode) {
          pictureKind_ = 0;
          endCapture();
          return 0;
        }
        objectHasResult_ = lastObject_ != nullptr;
      } else if (word.list == RtfList::Document && static_cast<RtfDocument>(word.index) != RtfDocument::Pict &&
                 static_cast<RtfDocument>(word.index) != RtfDocument::Object) {
        DocumentWord(word);
      }
    }
  }
  endCapture();
  picturePending_ = true;
  return outputWaiting() ? 1 : ReadPictureData();
}

int16_t SteRTFImportFilter::ReadPictureData() {
  picturePending_ = false;
  std::string data;
  uint8_t byte = 0;
  if (binCount_ > 0) {
    for (int64_t left = binCount_; left > 0 && ReadChar(byte) == 0; --left) data += static_cast<char>(byte);
  }
  int pending = -1;
  while (ReadChar(byte) == 0 && byte != '}') {
    if (binCount_ > 0) continue;
    int digit = -1;
    if (byte >= '0' && byte <= '9') digit = byte - '0';
    if (byte >= 'a' && byte <= 'f') digit = byte - 'a' + 10;
    if (byte >= 'A' && byte <= 'F') digit = byte - 'A' + 10;
    if (digit < 0) continue;
    if (pending < 0) {
      pending = digit;
    } else {
      data += static_cast<char>(pending << 4 | digit);
      pending = -1;
    }
  }
  PopGroup();
  binCount_ = 0;
  // A picture takes the room it is shown in: its size less what the writer cuts off, scaled as the writer shows it.
  const auto shown = [](int16_t size, int64_t cutTwips, int64_t scale) {
    const int64_t kept = std::max<int64_t>(std::max<int64_t>(size, 0) - TwipsToUnits(cutTwips, false), 0);
    return (kept * scale + kFullPictureScale / 2) / kFullPictureScale;
  };
  if (pictureInPixels_ && !pictureGoalWidth_) pictureWidth_ = static_cast<int16_t>(picturePixelWidth_);
  if (pictureInPixels_ && !pictureGoalHeight_) pictureHeight_ = static_cast<int16_t>(picturePixelHeight_);
  const int64_t width = shown(pictureWidth_, pictureCrop_.left + pictureCrop_.right, pictureScaleX_);
  const int64_t height = shown(pictureHeight_, pictureCrop_.top + pictureCrop_.bottom, pictureScaleY_);
  // A picture keeps only its place and size, so one written without its bytes, as our export writes every picture,
  // is the same picture when it has a size; an object is nothing without its data.
  const bool frame = pictureKind_ != kEmbedArray && width > 0 && height > 0;
  const bool keep = (importFlags_ & kImportText) != 0 && pictureKind_ != 0 && (!data.empty() || frame);
  if (keep && objectHasResult_ && lastObject_) {
    // The picture that shows an object stands for it: the object takes its size, and keeps it as the picture that
    // readers which cannot show the object show in its place.
    SteEmbedData shown;
    shown.rect = {0, 0, height, width};
    if (SteEmbedPtr result = ste_NewEmbed(globals(), kEmbedFrameOnly, &shown, 0, 0, 0, 0, false)) {
      result->width = width;
      result->height = height;
      lastObject_->next = std::move(result);
    }
    lastObject_->width = width;
    lastObject_->height = height;
    objectHasResult_ = false;
    lastObject_.reset();
    pictureKind_ = 0;
    return 0;
  }
  objectHasResult_ = false;
  // A footnote's words follow the text as plain words, where a picture has no place.
  if (!keep || footnoteDepth_ > 0) {
    pictureKind_ = 0;
    return 0;
  }
  SteEmbedData given;
  int64_t kind = pictureKind_;
  // A bitmap that the reader given can read is shown; other pictures keep only their place and size.
  std::optional<std::string> bitmap;
  if (kind != kEmbedArray && pictureInPixels_) bitmap = ConvertEmbed(data, kEmbedBitmap);
  if (bitmap) {
    // What the writer cuts off each side is cut off the pixels, in the parts of the picture's size it takes.
    const auto part = [](int64_t cutTwips, int16_t size) {
      return size > 0 ? static_cast<double>(TwipsToUnits(cutTwips, false)) / size : 0.0;
    };
    bitmap = ste_CropBitmap(*bitmap, part(pictureCrop_.left, pictureWidth_), part(pictureCrop_.top, pictureHeight_),
                            part(pictureCrop_.right, pictureWidth_), part(pictureCrop_.bottom, pictureHeight_));
  }
  if (bitmap) {
    kind = kEmbedBitmap;
    given.bytes = std::move(*bitmap);
  } else if (const auto converted = ConvertEmbed(data, kind)) {
    data = *converted;
  }
  if (kind == kEmbedArray) {
    given.bytes = data;
  } else if (kind != kEmbedBitmap) {
    kind = kEmbedFrameOnly;
  }
  given.rect = {0, 0, height, width};
  SteEmbedPtr object = ste_NewEmbed(globals(), kind, &given,
                                    kind == kEmbedArray ? static_cast<int64_t>(data.size()) : 0, 0, 0, 0, false);
  pictureKind_ = 0;
  if (!object) return 0;
  // A bitmap whose writer gave no size is shown at its pixels' size; like every picture, it takes the room it is
  // shown in and no more.
  if (kind != kEmbedBitmap || (width > 0 && height > 0)) {
    object->width = width;
    object->height = height;
  }
  object->padAbove = object->padBelow = object->padLeft = object->padRight = 0;
  if (kind == kEmbedArray) object->data2 = std::exchange(objectHeader_, {});
  lastObject_ = object;
  ste_PrepareEmbedStyle(workingDocument(), 0, object, 0, 0, 0, groupStyle_, false);
  OutputChar('[');
  OutputChar(']');
  currentStyle_ = groupStyle_;
  styleChanged_ = true;
  return 1;
}

}  // namespace ruvi
