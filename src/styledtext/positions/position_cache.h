// Character positions of text blocks and the queries over their line records. The horizontal position of every
// byte boundary of a block is measured through the styles' measuring hooks and kept in a small engine-wide cache
// (three entries shared by all documents, and one more for the sub-reference the document is inside), updated in
// place after insertions and deletions instead of measured again.
#pragma once

#include <cstdint>
#include <vector>

#include "styledtext/blocks/text_block.h"
#include "styledtext/geometry/shape.h"

namespace ruvi {

struct SteDocument;
struct SteStyleWalker;
struct SteSelectionPoint;
struct StePositionCacheEntry;

// The positions (length + 1) and types (length) of a block, its cache entry's use count raised; release it.
StePositionCacheEntry& ste_GetBlockPositions(SteDocument& document, SteTextBlock& block);
void ste_ReleasePositions(SteDocument& document, StePositionCacheEntry& entry);
StePositionCacheEntry* ste_LookupPositions(SteDocument& document, const SteTextBlock& block, bool lookupOnly,
                                           bool needFree);
void ste_DropPositions(StePositionCacheEntry& entry);
void ste_DropDocumentPositions(SteDocument& document);
void ste_DropBlockPositions(SteDocument& document, const SteTextBlock& block);
// The entries of the document that overlap [from, to).
void ste_DropLayoutCache(SteDocument& document, int64_t from, int64_t to);
// (count + 1) positions of a line, not cached; trailing blanks of a wrapped line have no width.
std::vector<int64_t> ste_GetLinePositions(SteDocument& document, SteTextBlock& block, const SteLineRecord& line,
                                          int64_t count);
void ste_PositionsInserted(SteDocument& document, SteTextBlock& block, int64_t position, int64_t count);
void ste_PositionsDeleted(SteDocument& document, SteTextBlock& block, int64_t position, int64_t count);
int64_t ste_MeasureChunkLimit(SteDocument& document, SteStyleWalker& walker);
// The display line holding a record: the number of its records; `index` becomes its first record.
int64_t ste_GetDisplayLine(SteDocument& document, const SteTextBlock& block, size_t& index, int64_t* start,
                           int64_t* end);
// The horizontal position of a selection point, with its display line's rectangle.
int64_t ste_PointLine(SteDocument& document, SteTextBlock& block, const SteSelectionPoint& point, SteRect* line,
                      int16_t* lineWord1);
// The rectangle of the character at an offset (the caret rectangle at the text end); answers the line's lineWord1.
int64_t ste_GetCharRect(SteDocument& document, int64_t offset, bool viewRelative, SteRect& rect);
uint64_t ste_GetCharClass(SteDocument& document, int64_t offset, uint64_t classMask);
// The class bits of the default query, from the bytes alone.
uint64_t ste_ByteCharClass(const char* text, int64_t start, int64_t length);
// Marks the lines a change touches invalid; answers the offset from which lines must be rebuilt.
int64_t ste_InvalidateLines(SteDocument& document, SteTextBlock& block, int64_t offset, int64_t length);
void ste_UpdateDocumentExtent(SteDocument& document, bool useLastLine);
// The default line-break hook.
int64_t ste_FindLineBreak(SteDocument& document, SteStyleWalker& walker, int64_t lineStart, int64_t& candidateEnd,
                          bool force);

}  // namespace ruvi
