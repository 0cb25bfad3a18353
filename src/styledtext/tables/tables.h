// Tables in the text: a table row is a paragraph whose format carries a table block; its cells are the pieces of
// the paragraph between tab characters, and the paragraph character ends the last cell and the row. Consecutive
// rows with the same table id form a table.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "styledtext/records/paragraph_record.h"
#include "styledtext/runs/run.h"

namespace ruvi {

struct SteDocument;
struct SteStyleWalker;

inline constexpr char kCellSeparator = 9;
inline constexpr char kRowEnd = 13;
inline constexpr int64_t kMinCellWidth = 12;

// The border insets of a cell: {top, left, bottom, right}.
struct SteInsets {
  int64_t top = 0;
  int64_t left = 0;
  int64_t bottom = 0;
  int64_t right = 0;
};

const SteParagraphRecord* ste_TableFormatAt(SteDocument& document, int64_t offset);
bool ste_IsInTable(SteDocument& document, int64_t offset);
bool ste_CellRange(SteDocument& document, int64_t offset, SteRange* cell);
bool ste_ClipToCell(SteDocument& document, int64_t start, int64_t& end);
int64_t ste_CellIndexAt(SteDocument& document, int64_t offset);
void ste_TableRange(SteDocument& document, int64_t offset, SteRange& range);
SteInsets ste_CellInsets(const SteParagraphRecord& format, int64_t cell);
// The width of the page within its margins.
int64_t ste_TextAreaWidth(const SteDocument& document);
int64_t ste_CellWidth(SteDocument& document, int64_t offset, bool fromParent);
// The width a cell's record asks for: the width it wants where the fitting of columns wrote one in the upper half,
// else its own; 0 for a cell that shares what the others leave.
int64_t ste_CellAskedWidth(const SteTabRecord& cell);
int64_t ste_ColumnContentWidth(SteDocument& document, int64_t offset, int64_t column);
int64_t ste_TableContentWidth(SteDocument& document, int64_t offset);
int64_t ste_MaxEmbedWidth(SteDocument& document, const SteRange& range, bool withNestedTables);
// Gives the paragraph that begins at `row` the whole record `format`, as one change.
void ste_SetRowFormat(SteDocument& document, int64_t row, const SteParagraphRecord& format);
void ste_FitTableColumns(SteDocument& document, const SteRange& range, bool useAvailableWidth);
void ste_MoveToCell(SteDocument& document, bool backwards);
bool ste_PasteIntoCells(SteDocument& document, int64_t offset, std::string_view text);
std::optional<std::vector<SteRange>> ste_SplitRangeByCells(SteDocument& document, const SteRange* range);

}  // namespace ruvi
