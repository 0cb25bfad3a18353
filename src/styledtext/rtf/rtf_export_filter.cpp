#include "styledtext/rtf/rtf_export_filter.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "platform/text/text.h"
#include "styledtext/blocks/block_table.h"
#include "styledtext/document/document.h"
#include "styledtext/embedded/embed_record.h"
#include "styledtext/engine/globals.h"
#include "styledtext/html/html_styles.h"
#include "styledtext/html/list_marks.h"
#include "styledtext/memory/error_frame.h"
#include "styledtext/records/named_style.h"
#include "styledtext/runs/run_lookup.h"
#include "styledtext/styles/named_styles.h"
#include "styledtext/tables/tables.h"
#include "styledtext/view/layout_bridge.h"

namespace ruvi {
namespace {

constexpr uint64_t kRtfExportFeatures = 0x120010F;
constexpr int64_t kMinimumVersion = 0x10015;
constexpr int64_t kWrapAfter = 128;
constexpr int16_t kFontForcingWords = -2;
constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;
constexpr uint8_t kTab = 9;
constexpr uint8_t kFormFeed = 12;
constexpr int16_t kUnicodeFallback = 2;
constexpr int64_t kSingleLineTwips = 240;
constexpr uint8_t kBorderWidthBits = 0x07;
// A side's width in points as the kind words leave it: 1 plain, 2 thick.
constexpr uint8_t kPlainBorderWidth = 1;
constexpr uint8_t kThickBorderWidth = 2;
// The list table's levels and the numbering kinds of its level words.
constexpr int kRtfListLevels = 9;
constexpr int kRtfLevelDecimal = 0;
constexpr int kRtfLevelBullet = 23;
constexpr int64_t kRtfListMarkWidth = 18;  // points the first line hangs to the left for the mark

bool sameRgb(const SteColor& a, const SteColor& b) {
  return (a.red >> 8) == (b.red >> 8) && (a.green >> 8) == (b.green >> 8) && (a.blue >> 8) == (b.blue >> 8);
}

// A colour packed with red in the low byte.
SteColor unpack(int64_t packed) {
  if ((packed & 0xFFFFFF) == 0) return {};
  return SteColor::fromBytes(static_cast<uint8_t>(packed), static_cast<uint8_t>(packed >> 8),
                             static_cast<uint8_t>(packed >> 16));
}

constexpr int64_t kTwipsPerPoint = 20;

int64_t twips(int64_t points) { return points * kTwipsPerPoint; }

bool isListItem(const SteParagraphRecord& format) {
  return !format.isTable() && (format.formatFlags & kParagraphMarkWidth) != 0;
}

int listLevel(const SteParagraphRecord& format) { return std::clamp<int>(format.paraWord4, 1, kRtfListLevels); }

// The level's number format for a page's list type: roman figures, letters, or figures.
int levelFormat(int64_t type) {
  switch (type) {
    case 'I': return 1;
    case 'i': return 2;
    case 'A': return 3;
    case 'a': return 4;
    default: return kRtfLevelDecimal;
  }
}

// How far a raised or lowered text moves, in the half points of "up" and "dn". Only a page's shift is a percent:
// a script's superscript over a page's text was saved in points under the page's mark of percent, before a script's
// change cleared the mark, and is still in points.
constexpr int64_t kPercent = 100;
int64_t shiftHalfPoints(const SteStyleRecord& style, int attribute) {
  const int64_t shift = std::max<int64_t>(style.attributes[attribute], 0);
  const bool percent = style.auxWord5 == kShiftInPercent && shift == kPageShiftPercent;
  return percent ? shift * 2 * (style.pointSize >> 16) / kPercent : shift * 2;
}

// The faces whose words a number 0 turns off.
constexpr std::pair<int, RtfCharacter> kFacesOffByZero[] = {{kAttrBold, RtfCharacter::B},
                                                            {kAttrItalic, RtfCharacter::I},
                                                            {kAttrOutline, RtfCharacter::Outl},
                                                            {kAttrUnderline, RtfCharacter::Ul}};
// The faces that character words turn on.
constexpr int kWrittenFaces[] = {
    kAttrBold,          kAttrAllCaps,         kAttrSubscript,       kAttrItalic,    kAttrOutline,
    kAttrSmallCaps,     kAttrStrikethrough,   kAttrShadow,          kAttrUnderline, kAttrSuperscript,
    kAttrWordUnderline, kAttrDoubleUnderline, kAttrDottedUnderline, kAttrHidden};

std::string_view wordAt(RtfList list, uint16_t index) {
  const std::string_view words = rtf_ListWords(list);
  size_t at = 0;
  for (uint16_t i = 1; i < index; ++i) at = words.find(' ', at) + 1;
  return words.substr(at, words.find(' ', at) - at);
}

// The width of a table whose cells give none, in a text that has no page width either: six inches.
constexpr int64_t kUnsizedTableWidth = 432;

}  // namespace

SteRTFExportFilter::SteRTFExportFilter() {
  filterKind_ = 2;
  exportFeatures_ = kRtfExportFeatures;
  fileType_ = "TEXT";
}

void SteRTFExportFilter::WrapLine(bool force) {
  if (!force && outCount_ - lastLineCount_ <= kWrapAfter) return;
  // Readers pass over line ends, so a control word that waits for its delimiter takes a space before one.
  if (lastClass_ == 2) PutByte(' ');
  PutByte(kCr);
  if (lineEndMode_ == 2) PutByte(kLf);
  lastLineCount_ = outCount_;
}

void SteRTFExportFilter::PutControlWord(RtfList list, uint16_t index, std::optional<int64_t> value, bool isUnsigned,
                                        bool trailingSpace) {
  WrapLine(false);
  PutByte('\\');
  PutString(wordAt(list, index));
  if (value) PutDecimal(*value, isUnsigned);
  if (trailingSpace) {
    PutByte(' ');
  } else {
    lastClass_ = 2;
  }
}

void SteRTFExportFilter::OpenGroup() {
  WrapLine(false);
  PutByte('{');
  groupStack_.push_back({curStyle_, curFont_});
}

void SteRTFExportFilter::CloseGroup() {
  if (groupStack_.empty()) return;
  groupStack_.pop_back();
  PutByte('}');
  WrapLine(false);
}

void SteRTFExportFilter::addColor(SteColor color) {
  if (std::any_of(rtfColors_.begin(), rtfColors_.end(), [&](const SteColor& c) { return sameRgb(c, color); })) return;
  rtfColors_.push_back(color);
  word(RtfCharacter::Red, color.red >> 8);
  word(RtfCharacter::Green, color.green >> 8);
  word(RtfCharacter::Blue, color.blue >> 8);
  PutByte(';');
}

size_t SteRTFExportFilter::colorIndex(SteColor color) const {
  for (size_t i = 0; i < rtfColors_.size(); ++i) {
    if (sameRgb(rtfColors_[i], color)) return i;
  }
  return 0;
}

void SteRTFExportFilter::PutCharFormat(const SteStyleRecord& given, const SteStyleRecord& givenBase, bool named) {
  const SteStyleRecord& style = given;
  SteStyleRecord base = givenBase;
  // What a reader that keeps the group's formatting through a named style's number holds: after the number, words
  // are written for what differs from either the named style or this, so readers of both kinds read the same.
  SteStyleRecord inherited = givenBase;
  SteDocument& doc = document();
  const int64_t index = style.namedStyleIndex;
  const bool inNamed = named && index > 0;
  const int64_t sheetNumber = index - 1 == defaultSheetEntry_ ? 0 : index;
  SteStyleRecord namedStyle;
  if (inNamed) ste_GetNamedStyle(doc, index, &namedStyle, nullptr, nullptr);
  const bool newNamed = inNamed && index != base.namedStyleIndex;
  if (newNamed) base = namedStyle;
  const auto& attrs = style.attributes;
  // A face that the base has and the style lacks is turned off by "plain", which sets every character format back
  // to its default; after it, what differs from that default is written, the font and size always.
  const bool turnsOff = std::any_of(std::begin(kWrittenFaces), std::end(kWrittenFaces), [&](int a) {
    return (base.attributes[a] != 0 || inherited.attributes[a] != 0) && attrs[a] == 0;
  });
  if (turnsOff) {
    word(RtfCharacter::Plain);
    base = globals().defaultStyle;
    base.pointSize = 0;
    base.fontIndex = kFontForcingWords;
    base.charSpacing = 0;
    inherited = base;
    // "plain" also ends the named style in readers that hold the two together, so its number follows, and the
    // faces of its own that the text lacks are turned off by their words with 0.
    if (inNamed) {
      word(RtfCharacter::S, sheetNumber);
      base = namedStyle;
      for (const auto& [attribute, face] : kFacesOffByZero) {
        if (namedStyle.attributes[attribute] != 0 && attrs[attribute] == 0) word(face, 0);
      }
    }
  } else if (newNamed) {
    word(RtfCharacter::S, sheetNumber);
  }
  auto differs = [&](auto field) { return field(style) != field(base) || field(style) != field(inherited); };
  // Some readers take a drop for a subscript only when "sub" says so; "sub" shrinks the size, which "dn" and "fs"
  // then set again as they were.
  const bool lowered =
      attrs[kAttrSubscript] != 0 && differs([](const SteStyleRecord& s) { return s.attributes[kAttrSubscript]; });
  auto on = [&](int a) { return attrs[a] != 0 && differs([a](const SteStyleRecord& s) { return s.attributes[a]; }); };
  if (on(kAttrBold)) word(RtfCharacter::B);
  if (on(kAttrAllCaps)) word(RtfCharacter::Caps);
  if (lowered) {
    word(RtfCharacter::Sub);
    word(RtfCharacter::Dn, shiftHalfPoints(style, kAttrSubscript));
  }
  if (on(kAttrItalic)) word(RtfCharacter::I);
  if (on(kAttrOutline)) word(RtfCharacter::Outl);
  if (on(kAttrSmallCaps)) word(RtfCharacter::Scaps);
  if (on(kAttrStrikethrough)) word(RtfCharacter::Strike);
  if (on(kAttrShadow)) word(RtfCharacter::Shad);
  if (on(kAttrUnderline)) word(RtfCharacter::Ul);
  if (on(kAttrSuperscript)) word(RtfCharacter::Up, shiftHalfPoints(style, kAttrSuperscript));
  if (on(kAttrWordUnderline)) word(RtfCharacter::Ulw);
  if (on(kAttrDoubleUnderline)) word(RtfCharacter::Uldb);
  if (on(kAttrDottedUnderline)) word(RtfCharacter::Uld);
  if (on(kAttrHidden)) word(RtfCharacter::V);
  if (differs([](const SteStyleRecord& s) { return s.fontInUse(); })) {
    const auto font = static_cast<size_t>(style.fontInUse());
    if (font < rtfFonts_.size()) word(RtfCharacter::F, rtfFonts_[font].familyNumber);
  }
  if (differs([](const SteStyleRecord& s) { return s.pointSize; }) || lowered)
    word(RtfCharacter::Fs, (style.pointSize >> 16) * 2);
  if (!(style.textColor == base.textColor) || !(style.textColor == inherited.textColor))
    word(RtfCharacter::Cf, static_cast<int64_t>(colorIndex(style.textColor)));
  // A highlight names its colour in the table; 0 turns it off.
  const auto highlight = [](const SteStyleRecord& s) -> int64_t {
    const SteColor& c = s.backColor;
    return c.spare == kSteHighlightMark ? int64_t{c.red >> 8} << 16 | int64_t{c.green >> 8} << 8 | (c.blue >> 8) : -1;
  };
  if (differs(highlight))
    word(RtfCharacter::Highlight, highlight(style) < 0 ? 0 : static_cast<int64_t>(colorIndex(style.backColor)));
  if (differs([](const SteStyleRecord& s) { return s.charSpacing; }))
    word(RtfCharacter::Expnd, style.charSpacing >> 14);
}

void SteRTFExportFilter::putBorderKind(uint8_t side) {
  if (side & kSideDouble) {
    word(RtfParagraph::Brdrdb);
  } else if (side & kSideShadow) {
    word(RtfParagraph::Brdrsh);
  } else if (side & kSideBevel) {
    word(RtfParagraph::Brdroutset);
  } else {
    word(RtfParagraph::Brdrs);
  }
  if (side & 0x10) word(RtfParagraph::Brdrdot);
  if (side & 0x06) word(RtfParagraph::Brdrth);
  // The kind words give only a plain or a thick line, so any other width is written as it stands.
  const uint8_t width = side & kBorderWidthBits;
  if (width != kPlainBorderWidth && width != kThickBorderWidth) word(RtfParagraph::Brdrw, twips(width));
}

void SteRTFExportFilter::PutParaFormat(const SteParagraphRecord& format, const SteParagraphRecord& givenBase,
                                       const SteParagraphRecord* inherited) {
  const bool all = format.tableTag != 0 && format.isTable();
  const SteParagraphRecord base = all ? SteParagraphRecord() : givenBase;
  const auto differs = [&](auto SteParagraphRecord::*field) {
    return format.*field != base.*field || (inherited && format.*field != inherited->*field);
  };
  // A table's borders are its cells', which its row's words give each cell.
  const int64_t borders = format.isTable() ? 0 : format.tableBlock[kTableBorderFlags];
  if (borders != 0) {
    const uint8_t sides[4] = {static_cast<uint8_t>(borders), static_cast<uint8_t>(borders >> 8),
                              static_cast<uint8_t>(borders >> 16), static_cast<uint8_t>(borders >> 24)};
    // A side's colour follows its kind words, as the colour word acts on the side named last.
    auto putColor = [&](int64_t packed) {
      if (packed != 0) word(RtfParagraph::Brdrcf, static_cast<int64_t>(colorIndex(unpack(packed))));
    };
    // The box word gives every side the kind and colour that follow it, so only four alike sides are a box.
    const auto& colors = format.borderColors;
    const bool alike = sides[0] == sides[1] && sides[0] == sides[2] && sides[0] == sides[3] &&
                       std::ranges::all_of(colors, [&](int64_t c) { return c == colors[0]; });
    if (alike && (sides[0] & 0x01) != 0) {
      word(RtfParagraph::Box);
      putBorderKind(sides[0]);
      putColor(format.borderColors[0]);
    } else {
      struct Side {
        RtfParagraph which;
        uint8_t bits;
        int64_t color;
      };
      const Side order[] = {{RtfParagraph::Brdrl, sides[0], format.borderColors[0]},
                            {RtfParagraph::Brdrt, sides[2], format.borderColors[1]},
                            {RtfParagraph::Brdrr, sides[1], format.borderColors[2]},
                            {RtfParagraph::Brdrb, sides[3], format.borderColors[3]}};
      for (const Side& side : order) {
        if (side.bits == 0) continue;
        word(side.which);
        putBorderKind(side.bits);
        putColor(side.color);
      }
    }
    if (format.tableBlock[kTableBorderSpacing] != 0)
      word(RtfParagraph::Brsp, twips(format.tableBlock[kTableBorderSpacing]));
  }
  // A plain paragraph's shading is a grey, as the shading word gives it: the hundredths of a percent of black over
  // white that make it, rounded up so that reading the word gives the same grey again.
  if (const int64_t shading = format.isTable() ? 0 : format.tableBlock[kTableShading]; shading != 0) {
    const int64_t grey = ((shading & 0xFF) + (shading >> 8 & 0xFF) + (shading >> 16 & 0xFF)) / 3;
    if ((shading & 0xFF) != (shading >> 8 & 0xFF) || (shading & 0xFF) != (shading >> 16 & 0xFF)) {
      // A colour, which the background word names in the colour table.
      word(RtfParagraph::Cbpat, static_cast<int64_t>(colorIndex(unpack(shading))));
    } else if (const int64_t part = ((255 - grey) * 10000 + 254) / 255; part > 0) {
      word(RtfParagraph::Shading, part);
    }
  }
  // A row's alignment places the table, which the row's own words say, and aligns the cells that give none, which
  // each cell's words say: a paragraph's alignment word here would align the text of every cell of the row.
  if ((differs(&SteParagraphRecord::alignment) || all) && !format.isTable()) {
    switch (format.alignment) {
      case kAlignCentre: word(RtfParagraph::Qc); break;
      case kAlignRight:
      case kAlignForcedRight: word(RtfParagraph::Qr); break;
      case kAlignJustify: word(RtfParagraph::Qj); break;
      default: word(RtfParagraph::Ql); break;
    }
  }
  if (differs(&SteParagraphRecord::leftIndent)) word(RtfParagraph::Li, twips(format.leftIndent));
  if (differs(&SteParagraphRecord::rightIndent)) word(RtfParagraph::Ri, twips(format.rightIndent));
  if (differs(&SteParagraphRecord::firstIndent)) word(RtfParagraph::Fi, twips(format.firstIndent));
  if (differs(&SteParagraphRecord::spaceBefore)) word(RtfParagraph::Sb, twips(format.spaceBefore));
  if (differs(&SteParagraphRecord::spaceAfter)) word(RtfParagraph::Sa, twips(format.spaceAfter));
  if (differs(&SteParagraphRecord::lineSpacing1) || differs(&SteParagraphRecord::lineSpacing2)) {
    if (format.lineSpacing2 != 0 && format.lineSpacing1 == 0) {
      // A multiple of the line, in 240ths of a single line.
      word(RtfParagraph::Sl, (format.lineSpacing2 * kSingleLineTwips + 0x8000) >> 16);
      word(RtfParagraph::Slmult, 1);
    } else {
      // A fixed spacing is the height of every line, which a negative number says; a positive one is the least
      // height, which taller text passes.
      word(RtfParagraph::Sl, -twips(format.lineSpacing1));
    }
  }
  if (differs(&SteParagraphRecord::paraWord6)) {
    const bool heading = format.paraWord6 > 0 && format.paraWord6 <= kRtfOutlineLevels;
    word(RtfParagraph::Outlinelevel, heading ? format.paraWord6 - 1 : kRtfOutlineLevels);
  }
  if (format.paraFlags & 0x0004) word(RtfParagraph::Pagebb);
  if (format.paraFlags & 0x0001) word(RtfParagraph::Keepn);
  if (!format.isTable()) {
    const SteDocument& doc = document();
    for (int i = 0; i < std::min<int>(format.tabCount, kMaxTabs); ++i) {
      const SteTabRecord& tab = format.tabs[i];
      const auto holds = [&](const SteParagraphRecord& held) {
        return i < held.tabCount && held.tabs[i].tabPosition == tab.tabPosition;
      };
      if (holds(base) && (!inherited || holds(*inherited))) continue;
      if (tab.tabKind == 4) word(RtfParagraph::Tqdec);
      if (tab.tabKind == 3) word(RtfParagraph::Tqr);
      if (tab.tabKind == 2) word(RtfParagraph::Tqc);
      if (tab.tabLeader == kLeaderDots) {
        word(RtfParagraph::Tldot);
      } else if (tab.tabLeader == kLeaderLine) {
        word(RtfParagraph::Tlul);
      } else if (tab.tabLeader == kLeaderDoubleLine) {
        word(RtfParagraph::Tleq);
      } else if (tab.tabLeader == kLeaderMiddleDots) {
        word(RtfParagraph::Tlmdot);
      } else if (tab.tabLeader != 0) {
        word(RtfParagraph::Tlhyph);
      }
      word(RtfParagraph::Tx, twips(tab.tabPosition - doc.tabShift));  // kept to 16 bits as every number is
    }
  }
}

void SteRTFExportFilter::PutRowFormat(const SteParagraphRecord& format) {
  PutControlWord(RtfList::Document, static_cast<uint16_t>(RtfDocument::Trowd), std::nullopt, false, true);
  if (format.alignment == kAlignCentre) word(RtfTable::Trqc, std::nullopt, true);
  if (format.alignment == kAlignRight || format.alignment == kAlignForcedRight)
    word(RtfTable::Trqr, std::nullopt, true);
  const int64_t columns = std::clamp<int64_t>(format.tableBlock[kTableColumns], 0, kMaxTabs);
  // A cell that has no width of its own, as those of a hypertext table, takes a share of the text's width, so that a
  // reader lays the columns side by side and not all at the left edge.
  int64_t textWidth = ste_TextAreaWidth(document()) - format.leftIndent - format.rightIndent;
  if (textWidth <= 0) textWidth = kUnsizedTableWidth;
  // Each column's width as a cell of one column gives it in any row of the table, 0 where none does: a cell without
  // a width over such a column is as wide there as the rows that give it.
  std::vector<int64_t> known(static_cast<size_t>(columns), 0);
  SteRange table{runStart_, runStart_};
  ste_TableRange(document(), runStart_, table);
  for (int64_t row = table.start; row < table.end;) {
    const SteParagraphRecord& other = ste_ParagraphFormatAtOffset(document(), row);
    for (int64_t c = 0, column = 0; c < std::clamp<int64_t>(other.tabCount, 0, kMaxTabs) && column < columns; ++c) {
      const int64_t span = std::max<int64_t>(other.tabs[c].tabKind >> 24 & 0xFF, 1);
      if (span == 1 && known[static_cast<size_t>(column)] == 0)
        known[static_cast<size_t>(column)] = ste_CellAskedWidth(other.tabs[c]);
      column += span;
    }
    const int64_t next = ste_NextParagraphStart(document(), row);
    if (next <= row) break;
    row = next;
  }
  // The cells without a width share what those with one leave of the text, as the text shows them, each as many
  // shares as it spans columns that no row gives a width; never less than an equal share of the text, since a reader
  // does not narrow a cell for its words as the text does where the others take most of the room.
  int64_t sized = 0, sizedColumns = 0, written = 0;
  bool allSized = true;
  for (int64_t c = 0, column = 0; c < kMaxTabs && column < columns; ++c, ++written) {
    const SteTabRecord& cell = format.tabs[c];
    const int64_t span = std::max<int64_t>(cell.tabKind >> 24 & 0xFF, 1);
    const int64_t asked = ste_CellAskedWidth(cell);
    if (asked != 0 || format.paraValue9 > 0) {
      sized += asked != 0 ? asked : format.paraValue9 * span;
      sizedColumns += span;
    } else {
      allSized = false;
      for (int64_t k = column; k < column + span && k < columns; ++k) {
        sized += known[static_cast<size_t>(k)];
        sizedColumns += known[static_cast<size_t>(k)] != 0 ? 1 : 0;
      }
    }
    column += span;
  }
  const int64_t equal = columns > 0 ? std::max<int64_t>(textWidth / columns, 1) : 0;
  const int64_t share = sizedColumns == 0 || sizedColumns >= columns
                            ? equal
                            : std::max(equal, (textWidth - sized) / (columns - sizedColumns));
  // A row that does not give every cell its width is written where the text draws it, as it is laid out: there its
  // words were measured, which make a cell without a width give way to the others or take more than its share, and
  // a table narrower than the text stands where its alignment puts it. The shares above stand in only where
  // nothing is laid out.
  std::vector<double> drawn;
  if (nestDepth_ > 0 || !ste_ViewRowCellEdges(document(), writingAt_, drawn) ||
      static_cast<int64_t>(drawn.size()) != written + 1) {
    drawn.clear();
  }
  // Cell edges are measured from the text's left edge, so a row that does not begin there says where it stands
  // and its edges count from there. A row whose cells all give their widths keeps them, and stands where the text
  // draws it: a table narrower than the text, centred or put right, is not at the left indent.
  int64_t right = std::max<int64_t>(format.leftIndent, 0);
  if (allSized && !drawn.empty()) right = std::max<int64_t>(right, std::llround(drawn.front()));
  if (allSized) drawn.clear();
  const auto drawnTwips = [&](size_t edge) { return std::llround(std::max(drawn[edge], 0.0) * kTwipsPerPoint); };
  if (!drawn.empty()) {
    if (drawnTwips(0) > 0) word(RtfTable::Trleft, drawnTwips(0), true);
  } else if (right > 0) {
    word(RtfTable::Trleft, twips(right), true);
  }
  // One cell for each of the row's cells, a cell that spans columns as wide as they are together, so that the edges
  // stand where the cells' words are drawn.
  for (int64_t c = 0, column = 0; c < kMaxTabs && column < columns; ++c) {
    const SteTabRecord& cell = format.tabs[c];
    const int64_t span = std::max<int64_t>(cell.tabKind >> 24 & 0xFF, 1);
    column += span;
    // The sides a cell is drawn with: its own, else the table's, and those added to every cell. Each side is
    // written as word processors write it, its kind, its width and its colour after its name.
    const int64_t borders = (cell.tabLeader != 0 ? cell.tabLeader : format.tableBlock[kTableBorderFlags]) |
                            format.tableBlock[kTableAddedBorders];
    const struct {
      RtfTable which;
      int shift;
      int64_t color;
    } sides[] = {{RtfTable::Clbrdrl, 0, format.borderColors[0]},
                 {RtfTable::Clbrdrt, 16, format.borderColors[1]},
                 {RtfTable::Clbrdrr, 8, format.borderColors[2]},
                 {RtfTable::Clbrdrb, 24, format.borderColors[3]}};
    for (const auto& side : sides) {
      const auto bits = static_cast<uint8_t>(borders >> side.shift);
      if (bits == 0) continue;
      word(side.which);
      putBorderKind(bits);
      if (side.color != 0) word(RtfParagraph::Brdrcf, static_cast<int64_t>(colorIndex(unpack(side.color))));
    }
    const int64_t color = cell.tabRef != 0 ? cell.tabRef : format.tableBlock[kTableShading];
    if (color != 0) word(RtfTable::Clcbpat, static_cast<int64_t>(colorIndex(unpack(color))));
    if (!drawn.empty()) {
      word(RtfTable::Cellx, drawnTwips(static_cast<size_t>(c) + 1), true);
      continue;
    }
    const int64_t asked = ste_CellAskedWidth(cell);
    const int64_t width = asked != 0 ? asked : format.paraValue9;
    if (asked != 0 || width > 0) {
      right += asked != 0 ? asked : width * span;
    } else {
      for (int64_t k = column - span; k < column && k < columns; ++k)
        right += known[static_cast<size_t>(k)] != 0 ? known[static_cast<size_t>(k)] : share;
    }
    word(RtfTable::Cellx, twips(right), true);
  }
}

int16_t SteRTFExportFilter::PrepareExport() {
  SteDocument& doc = document();
  if (doc.formatVersion < kMinimumVersion) {
    result_ = kSteVersionTooOld;
    return kSteVersionTooOld;
  }
  atParagraphStart_ = false;
  lastLineCount_ = outCount_;
  groupStack_.clear();
  openBookmark_.clear();
  rtfFonts_.clear();
  rtfColors_.clear();
  baseStyle_ = curStyle_;
  baseParagraph_ = curParagraph_;
  baseFont_ = curFont_;
  const int16_t raised = ste_WithFrame(ste_DocMemGlobals(doc), [&] {
    OpenGroup();
    PutControlWord(RtfList::Document, static_cast<uint16_t>(RtfDocument::Rtf), 1);
    defaultFontNumber_ = std::max<int16_t>(baseStyle_.fontIndex, 0);
    PutControlWord(RtfList::Document, static_cast<uint16_t>(lineEndMode_ == 1 ? RtfDocument::Mac : RtfDocument::Ansi));
    PutControlWord(RtfList::Document, static_cast<uint16_t>(RtfDocument::Deff), defaultFontNumber_, false, true);

    // Fonts are numbered by their place in the table, so that no two share a number.
    OpenGroup();
    PutControlWord(RtfList::Document, static_cast<uint16_t>(RtfDocument::Fonttbl));
    rtfFonts_ = doc.fontTable;
    for (size_t i = 0; i < rtfFonts_.size(); ++i) {
      SteFontRecord& font = rtfFonts_[i];
      OpenGroup();
      font.familyNumber = static_cast<int16_t>(i);
      word(RtfCharacter::F, font.familyNumber);
      // A font that stands in for a missing one keeps the missing one's name, which is the one to pass on.
      const std::string name(ste_FontNameText(font.alternateName).empty() ? ste_FontNameText(font.name)
                                                                          : ste_FontNameText(font.alternateName));
      PutString(rtf_FontFamilyWord(name), '\\', ' ');
      putName(name);
      PutByte(';');
      CloseGroup();
    }
    CloseGroup();

    OpenGroup();
    PutControlWord(RtfList::Document, static_cast<uint16_t>(RtfDocument::Colortbl));
    for (const SteStyleRecord& style : doc.styleTable) {
      addColor(style.textColor);
      if (style.backColor.spare == kSteHighlightMark) addColor(style.backColor);
    }
    for (const SteParagraphRecord& format : doc.paragraphTable) {
      // A plain paragraph's fill in a colour, not a grey, is named in the table.
      if (const int64_t fill = format.tableBlock[kTableShading];
          (fill & 0xFF) != (fill >> 8 & 0xFF) || (fill & 0xFF) != (fill >> 16 & 0xFF)) {
        addColor(unpack(fill));
      }
      if (format.tableBlock[kTableColumns] == 0 && format.tableBlock[kTableBorderFlags] == 0) continue;
      addColor(unpack(format.tableBlock[kTableBorderFlags]));
      addColor(unpack(format.tableBlock[kTableShading]));
      addColor(unpack(format.tableBlock[kTableAddedBorders]));
      for (const int64_t side : format.borderColors) {
        if (side != 0) addColor(unpack(side));
      }
      for (int c = 0; c < std::min<int>(format.tabCount, kMaxTabs); ++c) {
        addColor(unpack(format.tabs[c].tabLeader));
        addColor(unpack(format.tabs[c].tabRef));
      }
    }
    CloseGroup();

    OpenGroup();
    PutControlWord(RtfList::Document, static_cast<uint16_t>(RtfDocument::Stylesheet));
    const SteStyleRecord emptyStyle;
    const SteParagraphRecord emptyParagraph;
    auto entry = [&](int64_t number, const SteStyleRecord& style, const SteParagraphRecord& paragraph,
                     std::string_view name) {
      OpenGroup();
      word(RtfCharacter::S, number);
      PutCharFormat(style, emptyStyle, false);
      PutParaFormat(paragraph, emptyParagraph);
      PutByte(' ');
      putName(name);
      PutByte(';');
      CloseGroup();
    };
    if (!doc.namedStyles.empty()) {
      const auto count = static_cast<int64_t>(doc.namedStyles.size());
      // Readers give text that names no style the style numbered 0. Where some text here is in no named style and
      // the default one is a heading or has faces, as the first entry of a sheet that had no plain one may, 0 is a
      // plain entry of its own and every named style follows.
      defaultSheetEntry_ = std::clamp<int64_t>(doc.defaultNamedStyle, 0, count - 1);
      SteStyleRecord defaultStyle;
      SteParagraphRecord defaultParagraph;
      ste_GetNamedStyle(doc, defaultSheetEntry_ + 1, &defaultStyle, nullptr, &defaultParagraph);
      const bool plainDefault = defaultParagraph.paraWord6 == 0 &&
                                std::none_of(defaultStyle.attributes.begin(), defaultStyle.attributes.end(),
                                             [](int64_t a) { return a != 0; });
      sheetParagraph_ = defaultParagraph;
      if (!plainDefault && textWithoutNamedStyle()) {
        defaultSheetEntry_ = -1;
        sheetParagraph_ = emptyParagraph;
        entry(0, emptyStyle, emptyParagraph, defaultStyleName_);
      }
      for (int64_t pass = 0; pass < 2; ++pass) {
        for (int64_t i = 0; i < count; ++i) {
          if ((pass == 0) != (i == defaultSheetEntry_)) continue;
          SteStyleRecord style;
          SteParagraphRecord paragraph;
          ste_GetNamedStyle(doc, i + 1, &style, nullptr, &paragraph);
          entry(i == defaultSheetEntry_ ? 0 : i + 1, style, paragraph, doc.namedStyles[i].nameText());
        }
      }
    } else {
      sheetParagraph_ = baseParagraph_;
      entry(0, baseStyle_, baseParagraph_, defaultStyleName_);
    }
    CloseGroup();
    gatherLists();
    putListTable();

    const SteRect margins = docInfo_.rect(kPageMarginsAt);
    const std::pair<RtfPage, int64_t> sides[] = {{RtfPage::Margl, margins.left},
                                                 {RtfPage::Margr, margins.right},
                                                 {RtfPage::Margt, margins.top},
                                                 {RtfPage::Margb, margins.bottom}};
    for (const auto& [which, value] : sides) {
      if (value != 0) PutControlWord(RtfList::Page, static_cast<uint16_t>(which), twips(value), false, true);
    }
    // The distance between the tab stops that no paragraph sets is the document's, as its first paragraph has it.
    if (const int64_t interval = ste_ParagraphFormatAtOffset(doc, 0).tabInterval;
        interval > 0 && interval != kDefaultTabInterval) {
      PutControlWord(RtfList::Page, static_cast<uint16_t>(RtfPage::Deftab), twips(interval), false, true);
    }

    if (HeaderHook1() != 0 || HeaderHook2() != 0) ste_RaiseError(ste_DocMemGlobals(doc), kSteFileError, nullptr);
    word(RtfParagraph::Pard, std::nullopt, true);
    SteStyleRecord forcing;
    forcing.fontIndex = kFontForcingWords;
    PutCharFormat(baseStyle_, forcing, false);
    baseDepth_ = groupStack_.size();
    groupStack_.back() = {curStyle_, curFont_};
    atParagraphStart_ = true;
  });
  if (raised != kSteOk) result_ = raised;
  return raised;
}

void SteRTFExportFilter::rowStart(bool table) {
  if (!table) return;
  if (atParagraphStart_) {
    PutRowFormat(*runParagraph_);
    atParagraphStart_ = false;
  }
  if (!rowOpened_) {
    word(RtfTable::Intbl, std::nullopt, true);
    rowOpened_ = true;
    rowCell_ = 0;
    cellAligned_ = false;
    putCellAlignment();
  }
}

// A cell's alignment is its paragraph's in the document, which lasts into the next cell of the row: a centred,
// right or justified cell says so before its words, and a cell at the left after one of them says so too. A cell
// that gives none is drawn with its row's alignment.
void SteRTFExportFilter::putCellAlignment() {
  const int64_t cell = std::clamp<int64_t>(rowCell_, 0, kMaxTabs - 1);
  int kind = runParagraph_->tabs[static_cast<size_t>(cell)].tabKind & 0xFF;
  if (kind == 0) {
    const int16_t row = runParagraph_->alignment;
    kind = row == kAlignCentre ? 2 : row == kAlignRight || row == kAlignForcedRight ? 3 : row == kAlignJustify ? 4 : 0;
  }
  const bool aligned = kind == 2 || kind == 3 || kind == 4;
  if (aligned) {
    word(kind == 2 ? RtfParagraph::Qc : kind == 3 ? RtfParagraph::Qr : RtfParagraph::Qj, std::nullopt, true);
  } else if (cellAligned_) {
    word(RtfParagraph::Ql, std::nullopt, true);
  }
  cellAligned_ = aligned;
}

void SteRTFExportFilter::putTextByte(uint8_t byte, bool table) {
  const SteGlobals& g = globals();
  if (byte < 32) {
    if (byte == kTab) {
      rowStart(table);
      if (table) {
        word(RtfTable::Cell, std::nullopt, true);
        ++rowCell_;
        putCellAlignment();
      } else {
        word(RtfSpecial::Tab, std::nullopt, false, true);
      }
    } else if (byte == g.paraBreakChar) {
      rowStart(table);
      if (table) {
        word(RtfTable::Cell, std::nullopt, true);
        word(RtfTable::Row);
        rowOpened_ = false;
      } else {
        word(RtfSpecial::Par);
        afterPar_ = true;
      }
      WrapLine(true);
      atParagraphStart_ = true;
      return;
    } else if (byte == g.lineBreakChar) {
      // A line break within a paragraph, also within a cell: a paragraph's end just before a cell's end closes
      // the cell's last paragraph and is no line of it.
      rowStart(table);
      word(RtfSpecial::Line);
      WrapLine(true);
    } else if (byte == kFormFeed) {
      word(RtfSpecial::Page, std::nullopt, false, true);
    }
    atParagraphStart_ = false;
    return;
  }
  rowStart(table);
  if (lastClass_ == 2) PutByte(' ');
  if (byte == '\\' || byte == '{' || byte == '}') PutByte('\\');
  if (byte >= 0x80) {
    PutString("\\'");
    PutHexByte(byte);
    lastClass_ = 32;
  } else {
    PutByte(byte);
  }
}

void SteRTFExportFilter::putUnicode(char32_t c, std::string_view standIn, bool mayWrap) {
  // UTF-16 units, a pair for characters beyond U+FFFF, each followed by its stand-in. The line may break before
  // the pair but never inside it, since readers join the halves only when nothing comes between them.
  if (mayWrap) WrapLine(false);
  const uint32_t units[2] = {c >= 0x10000 ? 0xD800 + ((c - 0x10000) >> 10) : c,
                             c >= 0x10000 ? 0xDC00 + ((c - 0x10000) & 0x3FF) : 0};
  for (const uint32_t unit : units) {
    if (unit == 0) continue;
    PutByte('\\');
    PutString(wordAt(RtfList::Special, static_cast<uint16_t>(RtfSpecial::U)));
    PutDecimal(unit, true);
    PutByte(' ');
    PutString(standIn);
  }
  lastClass_ = 32;
}

void SteRTFExportFilter::putName(std::string_view name) {
  // A name of the header's tables, whose code page readers take from the header: letters beyond ASCII go as
  // Unicode words with one stand-in each (the count in force before any "uc"), and the bytes that would end the
  // name or its group are left out.
  for (size_t at = 0; at < name.size();) {
    const auto byte = static_cast<uint8_t>(name[at]);
    const size_t length = byte >= 0x80 ? txt_CharLength(name[at]) : 1;
    if (const auto scalar = length >= 2 ? txt_DecodeScalar(name.substr(at, length)) : std::nullopt) {
      putUnicode(*scalar, "?", false);
    } else if (byte >= ' ' && byte < 0x80 && byte != '\\' && byte != '{' && byte != '}' && byte != ';') {
      PutByte(byte);
    }
    at += length;
  }
}

bool SteRTFExportFilter::textWithoutNamedStyle() {
  SteDocument& doc = document();
  for (size_t i = ste_FindRunAtOffset(doc.styleRuns, position_); i + 1 < doc.styleRuns.size(); ++i) {
    if (doc.styleRuns[i].start() >= endPosition_) break;
    const size_t entry = doc.styleRuns[i].runIndex;
    if (entry < doc.styleTable.size() && doc.styleTable[entry].namedStyleIndex <= 0) return true;
  }
  return false;
}

void SteRTFExportFilter::gatherLists() {
  lists_.clear();
  SteDocument& doc = document();
  for (int64_t at = position_; at < endPosition_;) {
    const SteParagraphRecord& format = ste_ParagraphFormatAtOffset(doc, at);
    const int64_t next = std::max(ste_NextParagraphStart(doc, at), at + 1);
    const bool ordered = format.paraWord3 == kHtmlListOrdered;
    if (isListItem(format)) {
      // A list of the first level that begins after another is a list of its own, whose numbers begin again.
      const bool begins = ordered && (format.paraValue4 & kHtmlListBegins) != 0 && listLevel(format) == 1;
      if (lists_.empty() || lists_.back().end != at || begins) lists_.push_back({at, next});
      ListSpan& list = lists_.back();
      list.end = next;
      const int level = listLevel(format);
      const uint16_t bit = static_cast<uint16_t>(1u << (level - 1));
      if ((list.seenLevels & bit) == 0 && ordered) {
        list.orderedLevels |= bit;
        // The level begins at its first item's number, and writes its numbers as that item's list does.
        list.starts[static_cast<size_t>(level - 1)] = 1 + format.paraWord5;
        list.formats[static_cast<size_t>(level - 1)] = levelFormat(format.paraValue4 & kHtmlNumberStyle);
      }
      list.seenLevels |= bit;
    } else if (format.paraWord3 != kHtmlListNone && format.paraWord3 != kHtmlListDefinitions && format.paraWord4 > 0 &&
               !lists_.empty() && lists_.back().end == at) {
      // The lines of an item after its first, a block or a paragraph in it, keep its list going.
      lists_.back().end = next;
    }
    at = next;
  }
}

// The list table and its overrides, as word processors write them: list n is override n, every level of it
// indented a step further and marked with a bullet or with its number and a stop. Readers that keep no lists skip
// both groups and show the mark each item carries in its paragraph.
void SteRTFExportFilter::putListTable() {
  if (lists_.empty()) return;
  OpenGroup();
  PutString("\\*\\listtable");
  for (size_t n = 1; n <= lists_.size(); ++n) {
    OpenGroup();
    PutString(fmt::format("\\list\\listtemplateid{}", n));
    for (int level = 1; level <= kRtfListLevels; ++level) {
      const bool ordered = (lists_[n - 1].orderedLevels & (1u << (level - 1))) != 0;
      WrapLine(false);
      const auto index = static_cast<size_t>(level - 1);
      PutString(fmt::format("{{\\listlevel\\levelnfc{}\\leveljc0\\levelfollow0\\levelstartat{}",
                            ordered ? lists_[n - 1].formats[index] : kRtfLevelBullet,
                            ordered ? lists_[n - 1].starts[index] : 1));
      if (ordered) {
        PutString(fmt::format("{{\\leveltext\\'02\\'{:02x}.;}}{{\\levelnumbers\\'01;}}", level - 1));
      } else {
        const auto bullet = txt_DecodeScalar(ste_MarkerBullet(level)).value_or(U'?');
        PutString(fmt::format("{{\\leveltext\\'01\\u{} ?;}}{{\\levelnumbers;}}", static_cast<uint32_t>(bullet)));
      }
      PutString(fmt::format("\\fi-{}\\li{}}}", twips(kRtfListMarkWidth), twips(kHtmlIndentStep * level)));
    }
    PutString(fmt::format("\\listid{}", n));
    CloseGroup();
  }
  CloseGroup();
  OpenGroup();
  PutString("\\*\\listoverridetable");
  for (size_t n = 1; n <= lists_.size(); ++n) {
    OpenGroup();
    PutString(fmt::format("\\listoverride\\listid{}\\listoverridecount0\\ls{}", n, n));
    CloseGroup();
  }
  CloseGroup();
}

void SteRTFExportFilter::putListWords(const SteParagraphRecord& format) {
  if (!isListItem(format)) return;
  const auto list = std::find_if(lists_.begin(), lists_.end(),
                                 [&](const ListSpan& span) { return span.start <= runStart_ && runStart_ < span.end; });
  if (list == lists_.end()) return;
  // An item's mark hangs before its text, as its list level says, with a stop where the text begins: a reader that
  // keeps no lists takes the mark as the text of the first line, whose words then begin where they stood.
  if (format.firstIndent == 0 && format.leftIndent >= kRtfListMarkWidth) {
    word(RtfParagraph::Fi, -twips(kRtfListMarkWidth));
    word(RtfParagraph::Tx, twips(format.leftIndent));
  }
  WrapLine(false);
  PutString(fmt::format("\\ls{}\\ilvl{}", list - lists_.begin() + 1, listLevel(format) - 1));
  lastClass_ = 2;
}

// The mark an item shows goes in the group that readers which number the paragraph themselves leave out.
void SteRTFExportFilter::putListMark(int64_t paragraphStart) {
  const std::string mark = ste_ListMark(document(), paragraphStart);
  if (mark.empty()) return;
  WrapLine(false);
  PutString("{\\listtext\\uc0 ");
  for (size_t at = 0; at < mark.size();) {
    const size_t length = txt_CharLength(mark[at]);
    const char32_t c = txt_DecodeScalar(mark.substr(at, length)).value_or(U'?');
    if (c < 0x80) {
      PutByte(static_cast<uint8_t>(c));
    } else {
      word(RtfSpecial::U, static_cast<int64_t>(c), true, true);
    }
    at += length;
  }
  word(RtfSpecial::Tab);
  PutByte('}');
  lastClass_ = 0;
}

void SteRTFExportFilter::NestedTextHook(bool entering, int64_t anchor) {
  if (!entering || nestDepth_ > 0) return;
  // A row that the nested text begins opens first, with its paragraph's words.
  if (atParagraphStart_) OutputEmptyRunAt(anchor);
  outerRow_ = ste_ParagraphFormatAtOffset(document(), anchor);
}

bool SteRTFExportFilter::OutputTextRun() {
  SteDocument& doc = document();
  writingAt_ = runStart_;
  const int16_t raised = ste_WithFrame(ste_DocMemGlobals(doc), [&] {
    const SteStyleRecord& style = *runStyle_;
    // Nested text goes on in the paragraph of the cell that holds it.
    if (nestDepth_ > 0) paragraphChanged_ = false;
    const SteParagraphRecord& paragraph = nestDepth_ > 0 ? outerRow_ : *runParagraph_;
    // A field holds text in one formatting: a change inside a link ends its field, and the next run opens another.
    if (fieldOpen_ && (paragraphChanged_ || styleChanged_ || fontChanged_)) closeLinkField();
    if (paragraphChanged_ || styleChanged_ || fontChanged_) {
      bool closed = false;
      if (groupStack_.size() > baseDepth_) {
        CloseGroup();
        closed = true;
      }
      // A copy: opening a group may move the stack.
      const SteStyleRecord top = groupStack_.empty() ? baseStyle_ : groupStack_.back().style;
      if (!(style == top) || !(paragraph == baseParagraph_)) {
        curStyle_ = style;
        curFont_ = *runFont_;
        OpenGroup();
      }
      if (closed || paragraphChanged_) word(RtfParagraph::Pard, std::nullopt, true);
      PutCharFormat(style, top, true);
      if (closed || paragraphChanged_) {
        rowOpened_ = false;
        // After a named style's number one reader holds that style's paragraph format and another keeps the
        // document's, so what differs from either is written. A heading that its style alone makes, as a page's
        // are, is left to the style. The document's paragraph is the sheet's entry 0 to a reader, which the base
        // format is not when named styles fill the sheet, so what differs from that entry is written too.
        SteParagraphRecord base = baseParagraph_;
        if (style.namedStyleIndex > 0 && style.namedStyleIndex != top.namedStyleIndex) {
          ste_GetNamedStyle(doc, style.namedStyleIndex, nullptr, nullptr, &base);
          SteParagraphRecord document = sheetParagraph_;
          if (paragraph.paraWord6 == 0 && ste_HeadingLevelAt(doc, runStart_) != 0) {
            base.paraWord6 = document.paraWord6 = 0;
          }
          PutParaFormat(paragraph, base, &document);
        } else {
          PutParaFormat(paragraph, base, &sheetParagraph_);
        }
        putListWords(paragraph);
      }
      if (RunHook() != 0) ste_RaiseError(ste_DocMemGlobals(doc), kSteFileError, nullptr);
    }
    const bool table = paragraph.isTable();
    // A named place that a page gave is a bookmark over its words, so that a link to it still leads somewhere once
    // read back, here and in other programs.
    const bool namedPlace = linkTargetStart_ && linkTarget_.data == kSteImportedTargetData && !linkTarget_.text.empty();
    // A bookmark still open ends where the next begins or where its place ended, so that every start has its end.
    const bool starts = namedPlace && linkTarget_.start == runStart_;
    if (!openBookmark_.empty() && (starts || openBookmarkEnd_ <= runStart_)) {
      if (!runText_.empty()) rowStart(table);
      endBookmark();
    }
    if (starts) {
      if (!runText_.empty()) rowStart(table);
      openBookmark_ = linkTarget_.text;
      openBookmarkEnd_ = linkTarget_.end;
      putBookmark("bkmkstart", openBookmark_);
    }
    // The row and its paragraph begin outside the field, whose result holds only the link's text.
    if (linkSourceStart_ && !fieldOpen_) {
      if (!runText_.empty()) rowStart(table);
      openLinkField();
    }
    if (runIsEmbed_ && style.embedRef) {
      putEmbedRun(*style.embedRef, table);
    } else {
      putRunText(paragraph, table);
    }
    if (fieldOpen_ && (!linkSourceStart_ || linkSource_.end <= runStart_ + static_cast<int64_t>(runText_.size()))) {
      closeLinkField();
    }
    if (!openBookmark_.empty() && openBookmarkEnd_ <= runStart_ + static_cast<int64_t>(runText_.size())) endBookmark();
  });
  return raised == kSteOk;
}

// An object's placeholder bytes stand for it, so they are never written as text. A style change inside them cuts
// the object into runs: the run of its opening byte writes it once, the rest write nothing.
void SteRTFExportFilter::putEmbedRun(const SteEmbedRecord& object, bool table) {
  if (runText_.empty() || runText_.front() != kSteEmbedOpen) return;
  rowStart(table);
  atParagraphStart_ = false;
  if (object.kind() == kEmbedMarker) {
    // A list item's mark in a cell, which other programs know only as its bullet.
    word(RtfCharacter::Uc, kUnicodeFallback);
    PutByte(' ');
    const std::string bullet = ste_MarkerBullet(object.value1);
    putUnicode(txt_DecodeScalar(bullet).value_or(U'?'), "??");
    PutByte(' ');
    lastClass_ = 0;
    return;
  }
  WriteEmbed(object);
  lastClass_ = 0;
}

void SteRTFExportFilter::putRunText(const SteParagraphRecord& paragraph, bool table) {
  bool unicodeWritten = false;
  const std::string_view text = runText_;
  for (size_t at = 0; at < text.size();) {
    if (!table && (paragraph.formatFlags & kParagraphMarkWidth) != 0) {
      const int64_t offset = runStart_ + static_cast<int64_t>(at);
      const char breakChar = static_cast<char>(globals().paraBreakChar);
      const auto before = [&] {
        const std::string_view piece = ste_GetTextPointer(document(), offset - 1);
        return !piece.empty() && piece.front() == breakChar;
      };
      const bool opens = at > 0 ? text[at - 1] == breakChar : offset == 0 || before();
      if (opens) putListMark(offset);
    }
    writingAt_ = runStart_ + static_cast<int64_t>(at);
    const auto byte = static_cast<uint8_t>(text[at]);
    const size_t length = byte >= 0x80 ? txt_CharLength(text[at]) : 1;
    const auto scalar = length >= 2 ? txt_DecodeScalar(text.substr(at, length)) : std::nullopt;
    if (scalar) {
      rowStart(table);
      if (!unicodeWritten) {
        word(RtfCharacter::Uc, kUnicodeFallback);
        PutByte(' ');
        unicodeWritten = true;
      }
      putUnicode(*scalar, "??");
      atParagraphStart_ = false;
      at += length;
      continue;
    }
    if (nestDepth_ > 0 && byte == kTab) {
      putTextByte(kTab, false);
    } else if (nestDepth_ > 0 && byte == globals().paraBreakChar) {
      // A nested row ends a line of the cell; the last one's end is the anchor's, whose own line end follows it.
      if (runStart_ + static_cast<int64_t>(at) + 1 < ste_GetTextLength(document()))
        putTextByte(globals().lineBreakChar, table);
    } else {
      putTextByte(byte, table);
    }
    ++at;
  }
}

// A link is a hyperlink field, whose result is the link's text in the formatting of the group around it: readers
// take a field whose result opens paragraphs of its own for no link.
void SteRTFExportFilter::openLinkField() {
  WrapLine(false);
  // Characters beyond ASCII go as Unicode words, whatever the header's code page, with the stand-ins of the run's
  // text; their count is given outside the field, since readers take a field whose instruction begins with another
  // word for no link.
  const std::string_view address = linkSource_.text;
  if (std::any_of(address.begin(), address.end(), [](char c) { return static_cast<uint8_t>(c) >= 0x80; })) {
    word(RtfCharacter::Uc, kUnicodeFallback);
  }
  PutString("{\\field{\\*\\fldinst{HYPERLINK \"");
  for (size_t at = 0; at < address.size();) {
    const auto byte = static_cast<uint8_t>(address[at]);
    const size_t length = byte >= 0x80 ? txt_CharLength(address[at]) : 1;
    if (const auto scalar = length >= 2 ? txt_DecodeScalar(address.substr(at, length)) : std::nullopt) {
      putUnicode(*scalar, "??", false);  // a line end inside the address would be part of it
    } else if (byte == '"' || byte == '\\') {
      // Within the quotes of a field's argument a quote or a backslash stands after a backslash, each backslash
      // written twice in the rich text.
      PutString("\\\\");
      if (byte == '\\') PutByte('\\');
      PutByte(byte);
    } else if (byte >= ' ' && byte < 0x80) {
      if (byte == '{' || byte == '}') PutByte('\\');
      PutByte(byte);
    }
    at += length;
  }
  PutString("\"}}{\\fldrslt ");
  lastClass_ = 0;
  fieldOpen_ = true;
}

void SteRTFExportFilter::endBookmark() {
  putBookmark("bkmkend", openBookmark_);
  openBookmark_.clear();
}

void SteRTFExportFilter::putBookmark(std::string_view destination, std::string_view name) {
  // The name's letters beyond ASCII go as Unicode words with one stand-in, its count given inside the group, and
  // the bytes that would end the name or its group after a backslash.
  PutString("{\\*\\");
  PutString(destination);
  // Readers take the name from the text after the word, which a word before it would hide from some.
  const bool wide = std::any_of(name.begin(), name.end(), [](char c) { return static_cast<uint8_t>(c) >= 0x80; });
  PutString(wide ? "\\uc1 " : " ");
  for (size_t at = 0; at < name.size();) {
    const auto byte = static_cast<uint8_t>(name[at]);
    const size_t length = byte >= 0x80 ? txt_CharLength(name[at]) : 1;
    if (const auto scalar = length >= 2 ? txt_DecodeScalar(name.substr(at, length)) : std::nullopt) {
      putUnicode(*scalar, "?", false);
    } else if (byte == '\\' || byte == '{' || byte == '}') {
      PutByte('\\');
      PutByte(byte);
    } else if (byte >= ' ' && byte < 0x80) {
      PutByte(byte);
    }
    at += length;
  }
  PutByte('}');
  lastClass_ = 0;
}

void SteRTFExportFilter::closeLinkField() {
  PutString("}}");
  lastClass_ = 0;
  fieldOpen_ = false;
}

void SteRTFExportFilter::WriteEmbed(const SteEmbedRecord& object) {
  int64_t length = 0;
  int64_t kind = 0;
  const std::string* data = GetEmbedData(object, length, kind);
  // A bitmap goes as the PNG file that readers know; one whose pixels cannot be read keeps its place.
  std::optional<std::string> png;
  if (kind == kEmbedBitmap) {
    png = ste_BitmapAsPng(object);
    data = png ? &*png : nullptr;
    if (!png) kind = kEmbedFrameOnly;
  }
  // An object of another kind has no form here that readers know; its bytes in a bare group would read as text.
  if (kind != kEmbedFrameOnly && kind != kEmbedMetafile && kind != kEmbedObject && kind != kEmbedArray &&
      kind != kEmbedBitmap) {
    ReleaseEmbedData(object);
    return;
  }
  auto documentWord = [&](RtfDocument w, std::optional<int64_t> value = std::nullopt) {
    PutControlWord(RtfList::Document, static_cast<uint16_t>(w), value);
  };
  OpenGroup();
  if (kind == kEmbedBitmap) {
    const std::optional<SteBitmapPixels> pixels = ste_BitmapPixels(object);
    documentWord(RtfDocument::Pict);
    PutString("\\pngblip");
    documentWord(RtfDocument::Picw, pixels->width);
    documentWord(RtfDocument::Pich, pixels->height);
    documentWord(RtfDocument::Picwgoal, twips(object.width));
    documentWord(RtfDocument::Pichgoal, twips(object.height));
  } else if (kind == kEmbedFrameOnly || kind == kEmbedMetafile) {
    documentWord(RtfDocument::Pict);
    if (kind == kEmbedFrameOnly) {
      documentWord(RtfDocument::Macpict);
      documentWord(RtfDocument::Picw, object.width);
      documentWord(RtfDocument::Pich, object.height);
    } else {
      documentWord(RtfDocument::Wmetafile, 8);
      documentWord(RtfDocument::Picw, twips(object.width));
      documentWord(RtfDocument::Pich, twips(object.height));
      documentWord(RtfDocument::Picwgoal, twips(object.width));
      documentWord(RtfDocument::Pichgoal, twips(object.height));
    }
  } else if (kind == kEmbedArray && !object.data2.empty()) {
    // The object's own words, its class and size among them, as the document that it came from had them.
    documentWord(RtfDocument::Object);
    PutString(object.data2);
  } else if (kind == kEmbedObject || kind == kEmbedArray) {
    documentWord(RtfDocument::Object);
    documentWord(RtfDocument::Objw, twips(object.width));
    documentWord(RtfDocument::Objh, twips(object.height));
  }
  // A space ends the last word; after a group it would be text of the object's.
  if (kind != kEmbedArray || object.data2.empty() || object.data2.back() != '}') PutByte(' ');
  // An object's data is a destination of its own, which readers that cannot show it skip.
  const bool ownData = kind == kEmbedObject || kind == kEmbedArray;
  if (data && ownData) {
    PutString("{\\*\\");
    PutString(wordAt(RtfList::Document, static_cast<uint16_t>(RtfDocument::Objdata)));
    PutByte(' ');
  }
  if (data) {
    for (const char c : *data) {
      WrapLine(false);
      PutHexByte(static_cast<uint8_t>(c));
    }
  }
  if (data && ownData) PutByte('}');
  ReleaseEmbedData(object);
  // The picture that stands for an object goes in the object's group, where readers that cannot show the object
  // look for it.
  if (object.next) {
    OpenGroup();
    documentWord(RtfDocument::Result);
    WriteEmbed(*object.next);
    CloseGroup();
  }
  CloseGroup();
}

int16_t SteRTFExportFilter::FinishExport() {
  const int16_t raised = ste_WithFrame(ste_DocMemGlobals(document()), [&] {
    if (fieldOpen_) closeLinkField();
    if (!openBookmark_.empty()) endBookmark();
    while (!groupStack_.empty()) CloseGroup();
    FlushOutput();
  });
  if (raised != kSteOk) return raised;
  return SteExportFilter::FinishExport();
}

}  // namespace ruvi
