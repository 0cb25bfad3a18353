/*
 * Treats tables as formatting on ordinary text: a row is a paragraph whose record says it is a
 * table, separators divide its cells, and the record's tabs hold their widths. Most functions
 * first ask ste_TableFormatAt whether an offset lies in a table, then turn it into a cell or table
 * range and work on that. ste_FitTableColumns measures through these ranges and writes widths back
 * with ste_SetRowFormat. Offsets refer to the text the document is currently in, so code that
 * steps out of nested text must step back in before it returns.
 */
#include "styledtext/tables/tables.h"

#include <algorithm>

#include "styledtext/blocks/block_table.h"
#include "styledtext/document/document.h"
#include "styledtext/editing/insert_text.h"
#include "styledtext/embedded/embed_record.h"
#include "styledtext/engine/globals.h"
#include "styledtext/layout/invalidation.h"
#include "styledtext/positions/position_cache.h"
#include "styledtext/records/style_record.h"
#include "styledtext/runs/run_lookup.h"
#include "styledtext/runs/table_entries.h"
#include "styledtext/selection/selection.h"
#include "styledtext/subrefs/sub_ref.h"

namespace ruvi {
namespace {

constexpr int64_t kCellWidthBits = 0xFFFF;
constexpr int kSpanShift = 24;
constexpr uint64_t kAreaMargins = 0x40;

bool isSeparator(char c) { return c == kCellSeparator || c == kRowEnd; }

char byteAt(SteDocument& document, int64_t offset) {
  const std::string_view text = ste_TextPointer(document, offset);
  return text.empty() ? '\0' : text.front();
}

int64_t cellWidth(const SteTabRecord& cell) { return cell.tabPosition & kCellWidthBits; }

// The top byte holds the span, and 0 counts as 1: 0x03000002 gives 3, 0x00000002 gives 1.
int64_t spanOf(const SteTabRecord& cell) { return std::max<int64_t>((cell.tabKind >> kSpanShift) & 0xFF, 1); }

// The start of the row that holds the offset: after the previous paragraph character.
int64_t rowStart(SteDocument& document, int64_t offset) {
  int64_t at = std::min(offset, document.textLength);
  while (at > 0 && byteAt(document, at - 1) != kRowEnd) --at;
  return at;
}

// Gives the room that one border takes. Bit 0x08 adds 3 to the width and ends there; otherwise
// 0x40 doubles the width and 0x20 adds width + 1 on the right and bottom. So 0x62 gives 4 on the
// left and 7 on the right, while 0x0A gives 5 on both.
int64_t sideInset(uint8_t side, bool rightOrBottom) {
  const int64_t width = side & 0x7;
  if (width == 0) return 0;
  if (side & 0x08) return width + 3;
  int64_t inset = width;
  if (side & 0x40) inset *= 2;
  if ((side & 0x20) && rightOrBottom) inset += width + 1;
  return inset;
}

}  // namespace

const SteParagraphRecord* ste_TableFormatAt(SteDocument& document, int64_t offset) {
  const SteParagraphRecord& format = ste_ParagraphFormatAtOffset(document, ste_NormalizeOffset(document, offset));
  return format.isTable() ? &format : nullptr;
}

bool ste_IsInTable(SteDocument& document, int64_t offset) { return ste_TableFormatAt(document, offset) != nullptr; }

// The range leaves out the separator, so an empty cell has start equal to end, and end + 1 is
// where the next cell begins. An offset on a separator belongs to the cell before it. The search
// stays inside one block. On false *cell is untouched, which lets callers preset it to an empty
// range.
bool ste_CellRange(SteDocument& document, int64_t offset, SteRange* cell) {
  offset = ste_NormalizeOffset(document, offset);
  if (!ste_IsInTable(document, offset)) return false;
  const SteTextBlock& block = ste_FindBlock(document, offset, nullptr, true);
  const std::string& text = block.text;
  int64_t start = offset - block.start(), end = start;
  while (start > 0 && !isSeparator(text[start - 1])) --start;
  while (end < static_cast<int64_t>(text.size()) && !isSeparator(text[end])) ++end;
  if (cell) *cell = {block.start() + start, block.start() + end};
  return true;
}

bool ste_ClipToCell(SteDocument& document, int64_t start, int64_t& end) {
  SteRange cell;
  if (!ste_CellRange(document, start, &cell)) return false;
  end = std::min(end, cell.end);
  return true;
}

// Counts the separators from the row's start up to the offset: 0 in the first cell, 2 after two
// separators, -1 outside a table. Cells are counted, not the columns they span.
int64_t ste_CellIndexAt(SteDocument& document, int64_t offset) {
  offset = ste_NormalizeOffset(document, offset);
  if (!ste_IsInTable(document, offset)) return -1;
  int64_t column = 0;
  for (int64_t at = rowStart(document, offset); at < offset; ++at)
    if (byteAt(document, at) == kCellSeparator) ++column;
  return column;
}

// A table is a stretch of neighbouring paragraph runs with the same table id. An id of 0 or an
// offset outside a table gives the empty range {0, 0}, over which a row loop does not run.
void ste_TableRange(SteDocument& document, int64_t offset, SteRange& range) {
  range = {0, 0};
  const SteParagraphRecord* format = ste_TableFormatAt(document, offset);
  const int64_t id = format ? format->tableBlock[kTableId] : 0;
  if (id == 0) return;
  auto& runs = document.paragraphRuns;
  size_t first = ste_ParagraphRunAt(document, ste_NormalizeOffset(document, offset)), last = first;
  const auto sameTable = [&](size_t i) { return document.paragraphTable[runs[i].runIndex].tableBlock[kTableId] == id; };
  while (first > 0 && sameTable(first - 1)) --first;
  while (last + 2 < runs.size() && sameTable(last + 1)) ++last;
  // The closing run starts beyond the text, hence the min. The loop above never takes that run in,
  // so runs[last + 1] exists.
  range = {runs[first].start(), std::min(runs[last + 1].start(), document.textLength)};
}

SteInsets ste_CellInsets(const SteParagraphRecord& format, int64_t cell) {
  // Borders take one byte per side. A cell's own flags, when not 0, replace the table's as a
  // whole, while the added borders are merged into either.
  int64_t flags = format.tableBlock[kTableBorderFlags];
  if (cell >= 0 && cell < kMaxTabs && format.tabs[cell].tabLeader != 0) flags = format.tabs[cell].tabLeader;
  flags |= format.tableBlock[kTableAddedBorders];
  const auto side = [&](int byte) { return static_cast<uint8_t>(flags >> (8 * byte)); };
  return {sideInset(side(2), false), sideInset(side(0), false), sideInset(side(3), true), sideInset(side(1), true)};
}

int64_t ste_TextAreaWidth(const SteDocument& document) {
  int64_t width = document.pageShape.bounds().width();
  if (document.pageInfo.flags() & static_cast<int64_t>(kAreaMargins)) {
    const SteRect margins = document.pageInfo.rect(kPageMarginsAt);
    width -= margins.left + margins.right;
  }
  return width;
}

int64_t ste_CellAskedWidth(const SteTabRecord& cell) {
  constexpr int kWantedShift = 16;
  constexpr int64_t kWantedBits = 0x7FFF;
  // The low 16 bits are the cell's width and the 15 above them a wanted one. 0x00C80064 asks for
  // 200 and has a width of 100; 0x00000064 asks for nothing, so 100 is returned.
  const int64_t wanted = cell.tabPosition >> kWantedShift & kWantedBits;
  return wanted > 0 ? wanted : cellWidth(cell);
}

// With fromParent set inside nested text, the answer is about the cell around it: the function
// steps out, finds the anchor, measures there and steps back in. The result is never below
// kMinCellWidth.
int64_t ste_CellWidth(SteDocument& document, int64_t offset, bool fromParent) {
  offset = ste_NormalizeOffset(document, offset);
  SteParagraphRecord format = ste_ParagraphFormatAtOffset(document, offset);
  int64_t inner = 0;
  SteSubRefPath path;
  const bool moved = fromParent && document.currentSubRef;
  if (moved) {
    // The nested paragraph's indents are read before leaving, since format is then replaced by the
    // outer one.
    inner = format.leftIndent + std::max<int64_t>(format.firstIndent, 0);
    const SteSubRefPtr current = document.currentSubRef;
    path = ste_LeaveAllSubRefs(document, false);
    ste_LeaveSubRef(document);
    offset = ste_SubRefAnchorOffset(document, current);
    format = ste_ParagraphFormatAtOffset(document, offset);
  }
  int64_t width = 0;
  if (format.isTable()) {
    const int64_t column = ste_CellIndexAt(document, offset);
    if (column >= 0 && column < kMaxTabs) {
      const SteInsets insets = ste_CellInsets(format, column);
      width = cellWidth(format.tabs[column]) - inner - format.tableBlock[kTableCellMargin] -
              format.tableBlock[kTableBorderSpacing] - insets.left - insets.right;
    }
  } else {
    width =
        ste_TextAreaWidth(document) - std::max<int64_t>(format.firstIndent, 0) + format.leftIndent + format.rightIndent;
    if (format.formatFlags & kParagraphMarkWidth) width -= document.globals->markWidth + kSteCellMarkExtra;
  }
  // No return may come between the leaving above and this line, or the document would stay in the
  // outer text.
  if (moved) ste_RestoreSubRefPath(document, path);
  return std::max(width, kMinCellWidth);
}

int64_t ste_MaxEmbedWidth(SteDocument& document, const SteRange& range, bool withNestedTables) {
  int64_t widest = 0;
  for (size_t i = ste_StyleRunAt(document, range.start); i + 1 < document.styleRuns.size(); ++i) {
    const SteRun& run = document.styleRuns[i];
    if (run.start() >= range.end) break;
    const SteStyleRecord& style = document.styleTable[run.runIndex];
    if (!style.isEmbedded()) continue;
    // The width the object takes in its line, as its measuring hook gives it.
    const SteEmbedRecord& object = *style.embedRef;
    widest = std::max(widest, std::max(object.width, object.preferredWidth) + object.padLeft + object.padRight);
  }
  if (withNestedTables)
    for (int64_t at = range.start; at < range.end; ++at) {
      const SteSubRefPtr nested = ste_SubRefAt(document, at);
      if (!nested) continue;
      const SteSubRef& record = nested->records.front();
      widest = std::max({widest, record.minWidth, record.subBounds.width()});
    }
  return widest;
}

// Takes the widest cell of one column over the table's rows. Characters do not count: beyond the
// least width, the margins and the border, only embedded objects and nested text widen the result.
int64_t ste_ColumnContentWidth(SteDocument& document, int64_t offset, int64_t column) {
  if (!ste_IsInTable(document, offset)) return kMinCellWidth;
  SteRange table;
  ste_TableRange(document, offset, table);
  int64_t widest = kMinCellWidth;
  for (int64_t row = table.start; row < table.end;) {
    const SteParagraphRecord& format = ste_ParagraphFormatAtOffset(document, row);
    int64_t at = row;
    for (int64_t skipped = 0; skipped < column && at < table.end && byteAt(document, at) != kRowEnd; ++at)
      if (byteAt(document, at) == kCellSeparator) ++skipped;
    SteRange cell{at, at};
    ste_CellRange(document, at, &cell);
    const SteInsets insets = ste_CellInsets(format, column);
    widest = std::max(widest, kMinCellWidth + 2 * format.tableBlock[kTableCellMargin] + insets.left +
                                  ste_MaxEmbedWidth(document, cell, true));
    row = ste_NextParagraphStart(document, row);
  }
  return widest;
}

int64_t ste_TableContentWidth(SteDocument& document, int64_t offset) {
  const SteParagraphRecord* format = ste_TableFormatAt(document, offset);
  if (!format) return kMinCellWidth;
  const int64_t columns = std::max<int64_t>(format->tabCount, 1);
  int64_t sum = 0;
  for (int64_t column = 0; column < columns; ++column) sum += ste_ColumnContentWidth(document, offset, column);
  return sum;
}

// row must be the start of the row. The record replaces the paragraph's whole format, so a caller
// starts from a copy of the old one.
void ste_SetRowFormat(SteDocument& document, int64_t row, const SteParagraphRecord& format) {
  SteRunChange change;
  change.document = &document;
  change.paragraphs = true;
  ste_ApplyOverRuns(
      document, document.paragraphRuns, change,
      [&](SteRunChange&, const SteRun&) { return ste_AddParagraphFormat(document, kReasonApply, nullptr, format); },
      row, std::max(row, ste_NextParagraphStart(document, row)));
  ste_FinishRunChange(document, change, true, 0);
}

// Works in stages: take the widths that cells give, measure the columns without one, squeeze the
// result into the space if asked, then write each row's tabs. Tables with no column setting or
// with fixed widths are left alone. Only with useAvailableWidth does a spanning cell move the
// cells after it further on.
void ste_FitTableColumns(SteDocument& document, const SteRange& range, bool useAvailableWidth) {
  const SteParagraphRecord* first = ste_TableFormatAt(document, range.start);
  if (!first || first->tableBlock[kTableColumns] == 0 || first->tableBlock[kTableFixedWidths] != 0) return;
  const int64_t n = first->tableBlock[kTableColumns];
  // A negative column setting counts by its size, and the larger of that and the first row's tabs
  // wins: 3 tabs and a setting of -5 make 5 columns, if kMaxTabs allows as many.
  const size_t columns =
      static_cast<size_t>(std::clamp<int64_t>(std::max<int64_t>(first->tabCount, ste_Abs(n)), 1, kMaxTabs));
  std::vector<int64_t> width(columns, 0), minimum(columns, kMinCellWidth);
  std::vector<bool> automatic(columns, false);
  // A row's tabs hold its cells, one each; the cells before one that spans several columns put it that many
  // columns on.
  const auto spanned = [&](const SteTabRecord& cell) { return useAvailableWidth ? spanOf(cell) : 1; };
  // Widths given by the cells that span one column.
  for (int64_t row = range.start; row < range.end;) {
    const SteParagraphRecord& format = ste_ParagraphFormatAtOffset(document, row);
    for (size_t c = 0, column = 0; column < columns && c < static_cast<size_t>(format.tabCount); ++c) {
      if (spanOf(format.tabs[c]) == 1) width[column] = std::max(width[column], cellWidth(format.tabs[c]));
      column += static_cast<size_t>(spanned(format.tabs[c]));
    }
    const int64_t next = ste_NextParagraphStart(document, row);
    if (next <= row) break;
    row = next;
  }
  for (size_t c = 0; c < columns; ++c)
    if (width[c] == 0) {
      width[c] = kMinCellWidth;
      automatic[c] = true;
    }
  // Content widths from the measured positions, cell by cell. Where the text module lays the text out itself the
  // positions measure embedded objects alone; a column whose characters they do not measure stays without a width,
  // and the view shares out among such columns what the others leave.
  std::vector<bool> measured(columns, false);
  for (int64_t row = range.start; row < range.end;) {
    const SteParagraphRecord format = ste_ParagraphFormatAtOffset(document, row);
    const int64_t end = ste_NextParagraphStart(document, row);
    size_t column = 0, cellIndex = 0;
    for (int64_t cellStart = row; cellStart < end && column < columns; ++cellIndex) {
      SteRange cell{cellStart, cellStart};
      ste_CellRange(document, cellStart, &cell);
      const SteInsets insets = ste_CellInsets(format, static_cast<int64_t>(column));
      const int64_t embedded = ste_MaxEmbedWidth(document, cell, false);
      if (useAvailableWidth && embedded > 0)
        minimum[column] = std::max(minimum[column], embedded + insets.left + insets.right);
      const SteTabRecord& tab = format.tabs[std::min<size_t>(cellIndex, kMaxTabs - 1)];
      if (automatic[column] && spanOf(tab) < 2 && cell.end > cell.start) {
        SteTextBlock& block = ste_FindBlock(document, cell.start, nullptr, true);
        StePositionCacheEntry& positions = ste_GetBlockPositions(document, block);
        // Positions are indexed from the block's start and are read only until
        // ste_ReleasePositions below.
        const auto at = [&](int64_t offset) { return positions.positions[offset - block.start()]; };
        const int64_t content = at(cell.end) - at(cell.start);
        // One visible character with a width of its own is enough. The cast keeps the bytes of
        // multi-byte characters, which are above 0x7F, from turning negative and failing the test.
        for (int64_t i = cell.start; i < cell.end && !measured[column]; ++i) {
          const char byte = block.text[static_cast<size_t>(i - block.start())];
          measured[column] =
              static_cast<uint8_t>(byte) > ' ' && at(i + 1) > at(i) && !ste_StyleAtOffset(document, i).isEmbedded();
        }
        ste_ReleasePositions(document, positions);
        width[column] =
            std::max(width[column], content + 2 * format.tableBlock[kTableCellMargin] + insets.left + insets.right + 2);
      }
      column += static_cast<size_t>(spanned(tab));
      cellStart = cell.end + 1;
    }
    if (end <= row) break;
    row = end;
  }
  for (size_t c = 0; c < columns; ++c) {
    automatic[c] = automatic[c] && !measured[c];
    if (automatic[c]) width[c] = 0;
  }
  if (useAvailableWidth) {
    // A table in a cell fits the cell around it; one in the text fits the text's width.
    const int64_t available = document.currentSubRef
                                  ? ste_CellWidth(document, range.start, true)
                                  : ste_TextAreaWidth(document) - first->leftIndent - first->rightIndent;
    // With 400 available, a setting of 4 gives a share of 100. A setting of -1 gives -400, which
    // no width stays under, so every column counts as too wide; any other negative setting gives
    // the whole 400.
    const int64_t share = n == -1 ? -available : available / std::max<int64_t>(n, 1);
    int64_t total = 0, small = 0;
    for (size_t c = 0; c < columns; ++c) {
      total += width[c] & kCellWidthBits;
      if ((width[c] & kCellWidthBits) <= share) small += width[c] & kCellWidthBits;
    }
    if (small < total) {
      bool fitting = false;
      // The first pass moves widths above the share to the upper half as wanted widths: with a
      // share of 100, 300 becomes 300 << 16, while 80 stays or rises to its column's minimum. The
      // second moves the others too, and comes only if the lower halves add up to more than the
      // space and more than the minimums.
      for (int pass = 0; pass < 2; ++pass) {
        int64_t sum = 0, minimums = 0;
        for (size_t c = 0; c < columns; ++c) {
          if (automatic[c]) continue;
          int64_t e = width[c] & kCellWidthBits;
          if (fitting || e > share) e <<= 16;
          width[c] = std::max(e, minimum[c]) | (width[c] & ~kCellWidthBits & 0x7FFF0000);
          sum += width[c] & kCellWidthBits;
          minimums += minimum[c];
        }
        if (sum <= available || sum <= minimums) break;
        fitting = true;
      }
    }
  }
  // Every cell takes the widths of the columns it spans; one that spans a column without a width has none either,
  // and takes its share as those columns do. Where the columns it spans want widths in the upper half, the width it
  // wants is theirs with the others' own, over the sum of their least.
  constexpr int64_t kWantedShift = 16, kWantedBits = 0x7FFF;
  for (int64_t row = range.start; row < range.end;) {
    const SteParagraphRecord old = ste_ParagraphFormatAtOffset(document, row);
    SteParagraphRecord format = old;
    size_t column = 0;
    for (int c = 0; c < format.tabCount && column < columns; ++c) {
      const int64_t span = spanned(format.tabs[c]);
      int64_t sum = 0, wanted = 0, least = 0;
      bool shared = false, wants = false;
      for (int64_t k = 0; k < span && column < columns; ++k) {
        const int64_t value = width[column];
        const int64_t upper = value >> kWantedShift & kWantedBits, lower = value & kCellWidthBits;
        shared = shared || automatic[column];
        wants = wants || upper > 0;
        wanted += upper > 0 ? upper : lower;
        least += lower;
        sum += width[column++];
      }
      // Columns of 300 << 16 | 20 and 80 under one cell give 380 << 16 | 100. Both halves are
      // capped so that neither spills out of its bits. A cell of one column takes that column's
      // value as it is.
      if (wants && span > 1) sum = std::min(wanted, kWantedBits) << kWantedShift | std::min(least, kCellWidthBits);
      format.tabs[c].tabPosition = shared ? 0 : sum;
    }
    if (!(format == old)) {
      SteParagraphMask mask;
      for (int i = 0; i < kMaxTabs; ++i) mask.set(paragraph_field::tabs + i);
      ste_SetRowFormat(document, row, format);
    }
    const int64_t next = ste_NextParagraphStart(document, row);
    if (next <= row) break;
    row = next;
  }
  ste_InvalidateRange(document, 0, document.textLength);
}

// Both directions look for a separator. In ab, separator, cd, going back from 4 stops on the
// separator at 2, the end of ab; going forward from 1 steps past it to 3, the start of cd. Going
// back from 0 or forward from the text's end leaves the selection alone.
void ste_MoveToCell(SteDocument& document, bool backwards) {
  const int64_t caret = ste_GetCaretOffset(document);
  int64_t at = caret;
  if (backwards) {
    if (at == 0) return;
    do --at;
    while (at > 0 && !isSeparator(byteAt(document, at)));
  } else {
    if (at >= document.textLength) return;
    while (at < document.textLength && !isSeparator(byteAt(document, at))) ++at;
    at = std::min(at + 1, document.textLength);
  }
  ste_SetSelection(document, at, at, 0, 0);
}

// Hands the text out piece by piece: each goes in at offset, and the separator behind it picks the
// next cell. False means that nothing was inserted; true also comes back for an empty text pasted
// in a table.
bool ste_PasteIntoCells(SteDocument& document, int64_t offset, std::string_view text) {
  if (!ste_IsInTable(document, offset)) return false;
  bool placed = false;
  for (;;) {
    const size_t cut = std::min(text.find(kCellSeparator), text.find(kRowEnd));
    const std::string_view piece = text.substr(0, cut);
    if (!piece.empty()) {
      ste_InsertText(document, piece.data(), static_cast<int64_t>(piece.size()), offset, kInsertRaw, 0, 0);
      offset += static_cast<int64_t>(piece.size());
      placed = true;
    }
    if (cut == std::string_view::npos) return true;
    const char separator = text[cut];
    text.remove_prefix(cut + 1);
    int64_t next = offset;
    // A row end goes to the next row even when cells of this one are left over. A cell separator
    // after the last column gets there too, because its scan stops at a row end as well.
    if (separator == kRowEnd) {
      next = ste_NextParagraphStart(document, next);
    } else {
      while (next < document.textLength && !isSeparator(byteAt(document, next))) ++next;
      ++next;
    }
    if (next >= document.textLength || !ste_IsInTable(document, next)) {
      // The words that no cell is left for join the last cell, each tab a blank and each row's end a line of the
      // cell: dropped, they would be lost, and as separators they would make cells the table has no columns for.
      std::string rest = separator + std::string(text);
      while (!rest.empty() && isSeparator(rest.back())) rest.pop_back();  // the end of the last cell or row
      // Replacing comes after the trimming, which looks for the separators themselves. The
      // separator that led here is the first character of rest and keeps the words apart from the
      // cell's own: separator, c, row end becomes a blank and c.
      for (char& c : rest) {
        if (c == kCellSeparator) c = ' ';
        if (c == kRowEnd) c = static_cast<char>(document.globals->lineBreakChar);
      }
      if (!rest.empty()) {
        ste_InsertText(document, rest.data(), static_cast<int64_t>(rest.size()), offset, kInsertRaw, 0, 0);
        placed = true;
      }
      return placed;
    }
    offset = next;
  }
}

// Walks a partly covered table cell by cell and gives pieces without the separators, so that work
// on them leaves the grid whole. A null range means the selection. nullopt comes only from an
// empty range list; a range over nothing but empty cells gives an empty vector.
std::optional<std::vector<SteRange>> ste_SplitRangeByCells(SteDocument& document, const SteRange* range) {
  int64_t s = 0, e = 0;
  if (range) {
    s = range->start;
    e = range->end;
  } else {
    ste_GetSelection(document, &s, &e);
  }
  // A range that runs to the end of a text whose last row ends it takes in the whole of that row, and so ends in no
  // cell: the rows it covers go with it, as no text after them is left to keep a row's delimiters for. So does a last
  // row that has no row end yet, as one typed at the text's end.
  const bool endsText =
      e >= document.textLength && e > 0 && (byteAt(document, e - 1) == kRowEnd || ste_IsInTable(document, e - 1));
  const bool startIn = ste_IsInTable(document, s), endIn = ste_IsInTable(document, e) && !endsText;
  SteRange table;
  if (startIn) ste_TableRange(document, s, table);
  // Two cases need no cutting: neither end lies in a table, or the range starts with the table and
  // ends outside it. table is read here only when startIn has filled it.
  if ((!startIn && !endIn) || (startIn && !endIn && s == table.start)) {
    SteRange pair{s, e};
    std::vector<SteRange> list = ste_BuildRangeList(document, &pair, false, false);
    if (list.empty()) return std::nullopt;
    return list;
  }
  if (!startIn) {
    ste_TableRange(document, e, table);
  } else {
    SteRange cell;
    if (ste_CellRange(document, s, &cell)) table.start = std::max(table.start, cell.start);
  }
  if (endIn) {
    SteRange cell;
    if (ste_CellRange(document, e, &cell)) table.end = std::min(table.end, cell.end);
  }
  std::vector<SteRange> pieces;
  // The character just before the table is left out, so that the paragraph in front keeps its end:
  // from 3, with a table at 10, the piece is 3 to 9.
  if (s < table.start - 1) pieces.push_back({s, table.start - 1});
  int64_t at = std::max(table.start, s);
  while (at < e && at < document.textLength && ste_IsInTable(document, at)) {
    SteRange cell{at, at};
    ste_CellRange(document, at, &cell);
    // A cell whose row began before the table's format did (a damaged file) is cut where the walk stands: the
    // pieces follow one another and never overlap.
    const SteRange piece{std::max({cell.start, s, at}), std::min(cell.end, e)};
    // Empty pieces are dropped. With ab, separator, cd starting at 10, a range from 11 to 14 gives
    // 11 to 12 and 13 to 14.
    if (piece.end > piece.start) pieces.push_back(piece);
    at = cell.end + 1;
  }
  if (at < e) pieces.push_back({at, e});
  return pieces;
}

}  // namespace ruvi
