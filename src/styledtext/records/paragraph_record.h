// The format of a paragraph: one entry of a document's paragraph-format table, reached through the paragraph
// runs. A table row is a paragraph whose table block is set: its tab slots then hold the cell records.
#pragma once

#include <array>
#include <cstdint>

#include "styledtext/records/field_mask.h"

namespace ruvi {

struct SteDocument;
struct SteParagraphRecord;

// A tab stop, or in a table paragraph a cell record.
struct SteTabRecord {
  int64_t tabKind = 0;      // 1 left, 2 centred, 3 right, 4 decimal; a cell: bits 24..31 the columns it spans
  int64_t tabPosition = 0;  // a cell: its width in the low 16 bits
  int64_t tabLeader = 0;    // the leader character, 0 none; a cell: its own border flags
  int64_t tabRef = 0;

  bool operator==(const SteTabRecord&) const = default;
};

inline constexpr int kMaxTabs = 32;
// The bits of a border's side, one byte a side (left, right, top, bottom) beside the line's width in bits 0..2: a
// bevelled side, a dotted one, a shadow (drawn on the right and bottom sides), a double line.
inline constexpr uint16_t kSideBevel = 0x08;
inline constexpr uint16_t kSideDotted = 0x10;
inline constexpr uint16_t kSideShadow = 0x20;
inline constexpr uint16_t kSideDouble = 0x40;
// The leaders of tab stops, each the character it draws as: dots, dashes, a line, a double line, and dots at the
// middle of the letters (U+00B7).
inline constexpr int64_t kLeaderDots = '.';
inline constexpr int64_t kLeaderDashes = '-';
inline constexpr int64_t kLeaderLine = '_';
inline constexpr int64_t kLeaderDoubleLine = '=';
inline constexpr int64_t kLeaderMiddleDots = 0xB7;
inline constexpr int64_t kDefaultTabInterval = 24;

enum SteAlignment : int16_t {
  kAlignLeft = 0,
  kAlignCentre = 1,
  kAlignRight = 2,
  kAlignJustify = 3,
  kAlignForcedLeft = 4,
  kAlignForcedRight = 5,
};

// Words of the table block.
enum SteTableWord : uint8_t {
  kTableColumns = 0,  // non-zero marks a table paragraph; -1 shares the width without an equal split
  kTableFixedWidths = 2,
  kTableBorderFlags = 4,  // one byte a side: left, right, top, bottom
  kTableBorderSpacing = 5,
  kTableShading = 6,
  kTableAddedBorders = 7,
  kTableBitField8 = 8,
  kTableId = 9,
  kTableCellMargin = 10,
};
inline constexpr int kTableBlockWords = 12;

inline constexpr uint16_t kParagraphTransient = 0x0200;
inline constexpr uint16_t kParagraphMarkWidth = 0x1000;  // in formatFlags: the paragraph carries a mark before it
inline constexpr int64_t kParagraphDefinition = 0x2;     // in paraValue8

namespace paragraph_field {
enum : size_t {
  alignment,
  paraFlags,
  formatFlags,
  paraWord3,
  paraWord4,
  paraWord5,
  paraWord6,
  tabCount,
  tabs,                                          // one unit a tab
  tableBlock = tabs + kMaxTabs,                  // one unit a word
  borderColors = tableBlock + kTableBlockWords,  // one unit a side
  paraValue1 = borderColors + 4,
  tableTag,
  tabInterval,
  leftIndent,
  rightIndent,
  firstIndent,
  lineSpacing2,
  lineLeading,
  lineSpacing1,
  paraValue2,
  spaceBefore,
  spaceAfter,
  paraValues3,  // six units
  paraValue4 = paraValues3 + 6,
  paraValue5,
  paraValue6,
  paraValue7,
  paraUser,  // the first two words
  paraHooks = paraUser + 2,
  count,
};
constexpr size_t tab(int index) { return tabs + static_cast<size_t>(index); }
constexpr size_t tableWord(int word) { return tableBlock + static_cast<size_t>(word); }
}  // namespace paragraph_field

// The border words of the table block are also masked bit by bit: a set bit of `wordBits` selects that bit of
// borderFlags, the added borders or word 8 (in that order) while the word's unit is set.
inline constexpr size_t kBitFieldWords[] = {kTableBorderFlags, kTableAddedBorders, kTableBitField8};

struct SteParagraphMask : FieldMask<paragraph_field::count> {
  std::array<int64_t, 3> wordBits{-1, -1, -1};

  static SteParagraphMask all() {
    SteParagraphMask mask;
    mask.setAll();
    return mask;
  }
  void setAll() {
    FieldMask::setAll();
    wordBits.fill(-1);
  }
  void clearAll() {
    FieldMask::clearAll();
    wordBits.fill(0);
  }
  bool operator==(const SteParagraphMask&) const = default;
};

// Hooks of a paragraph format; slot 1 is the paragraph-change notice, slot 6 the format-changed hook.
struct SteParagraphHooks {
  void (*slot0)(SteDocument& document);
  void (*paragraphChanged)(SteDocument& document, int64_t blockIndex, int kind);
  void (*slot2)(SteDocument& document);
  void (*slot3)(SteDocument& document);
  void (*slot4)(SteDocument& document);
  void (*slot5)(SteDocument& document);
  void (*formatChanged)(SteDocument& document, const SteParagraphRecord& before, SteParagraphRecord& after);
};

struct SteParagraphRecord {
  int16_t alignment = kAlignLeft;
  uint16_t paraFlags = 0;
  uint16_t formatFlags = 0;
  int16_t paraWord3 = 0;
  int16_t paraWord4 = 0;
  int16_t paraWord5 = 0;
  int16_t paraWord6 = 0;  // heading level, 1 for the first; 0 for body text
  int16_t tabCount = 0;
  std::array<SteTabRecord, kMaxTabs> tabs{};
  std::array<int64_t, kTableBlockWords> tableBlock{};
  std::array<int64_t, 4> borderColors{};  // left, top, right, bottom
  int64_t paraValue1 = 0;                 // the named id: +n a definition, -n derived
  int64_t tableTag = 0;                   // the named-style index of a definition
  int64_t tabInterval = 0;
  int64_t leftIndent = 0;
  int64_t rightIndent = 0;
  int64_t firstIndent = 0;  // relative to leftIndent
  int64_t lineSpacing2 = 0;
  int64_t lineLeading = 0;
  int64_t lineSpacing1 = 0;  // the height of every line; below 0, the least height, which taller text passes
  int64_t paraValue2 = 0;
  int64_t spaceBefore = 0;
  int64_t spaceAfter = 0;
  std::array<int64_t, 6> paraValues3{};
  int64_t paraValue4 = 0;
  int64_t paraValue5 = 0;
  int64_t paraValue6 = 0;
  int64_t paraValue7 = 0;
  std::array<int64_t, 7> paraUser{};  // the first two compared, all kept and saved
  const SteParagraphHooks* paraHooks = nullptr;
  // Outside the compared part.
  int64_t paraValue8 = 0;  // bookkeeping
  int64_t paraValue9 = 0;  // the default cell width of the RTF writer
  int64_t useCount = 0;

  bool isTable() const { return tableBlock[kTableColumns] != 0; }
  bool isDefinition() const { return (paraValue8 & kParagraphDefinition) != 0; }
  bool operator==(const SteParagraphRecord& other) const { return ste_SameFields(*this, other); }

  template <class A, class B, class Fn>
  static void forEachField(A& a, B& b, Fn&& fn) {
    namespace f = paragraph_field;
    fn(f::alignment, a.alignment, b.alignment);
    fn(f::paraFlags, a.paraFlags, b.paraFlags);
    fn(f::formatFlags, a.formatFlags, b.formatFlags);
    fn(f::paraWord3, a.paraWord3, b.paraWord3);
    fn(f::paraWord4, a.paraWord4, b.paraWord4);
    fn(f::paraWord5, a.paraWord5, b.paraWord5);
    fn(f::paraWord6, a.paraWord6, b.paraWord6);
    fn(f::tabCount, a.tabCount, b.tabCount);
    for (size_t i = 0; i < kMaxTabs; ++i) fn(f::tabs + i, a.tabs[i], b.tabs[i]);
    for (size_t i = 0; i < kTableBlockWords; ++i) fn(f::tableBlock + i, a.tableBlock[i], b.tableBlock[i]);
    for (size_t i = 0; i < 4; ++i) fn(f::borderColors + i, a.borderColors[i], b.borderColors[i]);
    fn(f::paraValue1, a.paraValue1, b.paraValue1);
    fn(f::tableTag, a.tableTag, b.tableTag);
    fn(f::tabInterval, a.tabInterval, b.tabInterval);
    fn(f::leftIndent, a.leftIndent, b.leftIndent);
    fn(f::rightIndent, a.rightIndent, b.rightIndent);
    fn(f::firstIndent, a.firstIndent, b.firstIndent);
    fn(f::lineSpacing2, a.lineSpacing2, b.lineSpacing2);
    fn(f::lineLeading, a.lineLeading, b.lineLeading);
    fn(f::lineSpacing1, a.lineSpacing1, b.lineSpacing1);
    fn(f::paraValue2, a.paraValue2, b.paraValue2);
    fn(f::spaceBefore, a.spaceBefore, b.spaceBefore);
    fn(f::spaceAfter, a.spaceAfter, b.spaceAfter);
    for (size_t i = 0; i < 6; ++i) fn(f::paraValues3 + i, a.paraValues3[i], b.paraValues3[i]);
    fn(f::paraValue4, a.paraValue4, b.paraValue4);
    fn(f::paraValue5, a.paraValue5, b.paraValue5);
    fn(f::paraValue6, a.paraValue6, b.paraValue6);
    fn(f::paraValue7, a.paraValue7, b.paraValue7);
    fn(f::paraUser, a.paraUser[0], b.paraUser[0]);
    fn(f::paraUser + 1, a.paraUser[1], b.paraUser[1]);
    fn(f::paraHooks, a.paraHooks, b.paraHooks);
  }
};

// The engine's defaults: a paragraph with the default tab interval, a 12-point style on a white background.
struct SteStyleRecord;
void ste_InitDefaultParagraph(SteParagraphRecord& record);
void ste_InitDefaultStyle(SteStyleRecord& style);

}  // namespace ruvi
