/*
 * Reads the format shared by the paragraphs of a range and writes masked fields back over them.
 * Both directions turn the range into a list of ranges and work on the paragraph runs under it,
 * whose indices point into the document's paragraph table. Reading narrows or widens a mask of
 * agreeing fields; writing builds a changed copy of each run's record and lets the table supply
 * the index for it. Some table words are bit fields, and these are compared and merged one bit at
 * a time in both directions.
 */
#include "styledtext/styles/paragraph_format.h"

#include <algorithm>

#include "styledtext/blocks/block_table.h"
#include "styledtext/document/document.h"
#include "styledtext/runs/run_lookup.h"
#include "styledtext/runs/table_entries.h"
#include "styledtext/styles/style_info.h"
#include "styledtext/tables/tables.h"

namespace ruvi {
namespace {

namespace pf = paragraph_field;

// The bit-field words agree bit by bit.
void maskBits(SteParagraphMask& mask, const SteParagraphRecord& a, const SteParagraphRecord& b, bool orMode) {
  // For 1100 and 1010 (binary) the outer two of the four bits agree. And mode keeps only bits that
  // agreed so far, Or mode adds new ones. The word's own mask bit stays set while at least one bit
  // agrees, so `wordBits` has to be read to know which.
  for (size_t i = 0; i < std::size(kBitFieldWords); ++i) {
    const int64_t agree = ~(a.tableBlock[kBitFieldWords[i]] ^ b.tableBlock[kBitFieldWords[i]]);
    mask.wordBits[i] = orMode ? mask.wordBits[i] | agree : mask.wordBits[i] & agree;
    mask.set(pf::tableBlock + kBitFieldWords[i], mask.wordBits[i] != 0);
  }
}

// Takes the chosen bits from `from` and the rest from `into`: 1100 with 0011 under bits 0101 gives
// 1001.
void mergeBits(int64_t& into, int64_t from, int64_t bits) { into = (into & ~bits) | (from & bits); }

void clearTableMask(SteParagraphMask& mask) {
  mask.clear(pf::tabCount);
  for (int i = 0; i < kMaxTabs; ++i) mask.clear(pf::tabs + i);
  for (int i = 0; i < kTableBlockWords; ++i) mask.clear(pf::tableBlock + i);
}

// Changes only the mask; `out` stays as the record that others are compared with. The bit-field
// words come after the general comparison because they replace its whole-word verdict.
void accumulateInto(SteParagraphRecord& out, SteParagraphMask& mask, const SteParagraphRecord& record, bool orMode,
                    bool ignoreTabCount) {
  const bool keepTabCount = mask.has(pf::tabCount);
  if (orMode)
    ste_CompareFields(record, out, mask, SteMaskMode::Or);
  else
    ste_CompareFields(record, out, mask, SteMaskMode::And);
  maskBits(mask, record, out, orMode);
  if (ignoreTabCount) mask.set(pf::tabCount, keepTabCount);
}

}  // namespace

int64_t ste_GetParagraphFormat(SteDocument& document, const SteRange* range, bool accumulate,
                               SteParagraphRecord& record, SteParagraphMask& mask) {
  return ste_GetParagraphFormatEx(document, range, accumulate, record, mask, false, false);
}

// Without `accumulate` the first run is copied and later runs clear the mask fields in which they
// differ. With it, the caller's record is left alone and a field is set as soon as one run matches
// it. Returns the start of the first range.
int64_t ste_GetParagraphFormatEx(SteDocument& document, const SteRange* range, bool accumulate,
                                 SteParagraphRecord& record, SteParagraphMask& mask, bool, bool cellFlag) {
  if (!accumulate) {
    record = SteParagraphRecord{};
    mask.setAll();
  } else {
    mask.clearAll();
  }
  SteRange pair = range ? *range : SteRange{};
  const std::vector<SteRange> ranges = ste_BuildRangeList(document, range ? &pair : nullptr, true, false);
  const int64_t remembered = range ? range->start : ste_NormalizeOffset(document, -1);
  bool first = true;
  for (const SteRange& r : ranges) {
    for (size_t i = ste_ParagraphRunAt(document, r.start); i + 1 < document.paragraphRuns.size(); ++i) {
      const SteRun& run = document.paragraphRuns[i];
      // A run that begins at the end of the range is outside it: for 5 to 9, a run starting at 9
      // is not read. The exception lets an empty range at a run's start still report that run.
      if (run.start() > r.end || (run.start() == r.end && !(first && run.start() == r.start))) break;
      SteParagraphRecord copy = document.paragraphTable[run.runIndex];
      if (cellFlag && copy.isTable()) {
        // Describes the cell as if it were a plain paragraph, on a local copy, so the table's
        // record is untouched. The column comes from the start of the request and is used for the
        // later runs too.
        const int64_t column = ste_CellIndexAt(document, remembered);
        if (column >= 0 && column < kMaxTabs) {
          const SteTabRecord cell = copy.tabs[column];
          copy.tableBlock.fill(0);
          copy.tableBlock[kTableBorderFlags] = cell.tabLeader;
          copy.tableBlock[kTableShading] = cell.tabRef;
          // The low byte holds the alignment plus one, so 3 gives 2; both 0 and 1 give 0.
          copy.alignment = static_cast<int16_t>(std::max<int64_t>((cell.tabKind & 0xFF) - 1, 0));
          copy.tabs.fill(SteTabRecord{});
          copy.tabCount = 0;
        }
      }
      if (accumulate)
        accumulateInto(record, mask, copy, true, false);
      else if (first)
        record = copy;
      else
        accumulateInto(record, mask, copy, false, cellFlag && copy.isTable());
      first = false;
    }
  }
  return ranges.empty() ? remembered : ranges.front().start;
}

void ste_SetParagraphFormat(SteDocument& document, const SteRange* range, const SteParagraphRecord& record,
                            const SteParagraphMask& mask, int16_t drawMode) {
  ste_SetParagraphFormatEx(document, range, record, mask, false, false, drawMode);
}

void ste_SetTableParagraphFormat(SteDocument& document, const SteRange* range, const SteParagraphRecord& record,
                                 const SteParagraphMask& mask, bool tables, int16_t drawMode) {
  // The two modes exclude each other: either only table paragraphs change, or the ranges widen and
  // table paragraphs keep their tabs and cells.
  ste_SetParagraphFormatEx(document, range, record, mask, tables, !tables, drawMode);
}

void ste_SetParagraphFormatEx(SteDocument& document, const SteRange* range, const SteParagraphRecord& record,
                              const SteParagraphMask& mask, bool tablesOnly, bool cellsAware, int16_t drawMode) {
  SteRange pair = range ? *range : SteRange{};
  std::vector<SteRange> ranges = ste_BuildRangeList(document, range ? &pair : nullptr, true, false);
  SteRunChange change;
  change.document = &document;
  change.paragraphs = true;
  const SteRunStep step = [&](SteRunChange&, const SteRun& run) -> uint16_t {
    // Copied by value, since storing the new format at the end of this step can grow the table.
    const SteParagraphRecord old = document.paragraphTable[run.runIndex];
    SteParagraphRecord next = old;
    if (tablesOnly && !next.isTable()) return run.runIndex;
    SteParagraphMask used = mask;
    // This also clears the bit-field words, so the bitwise merge below skips them for such a
    // paragraph.
    if (cellsAware && next.isTable()) clearTableMask(used);
    // Bit-field words are merged bit by bit below; the plain copy leaves them.
    SteParagraphMask plain = used;
    for (const size_t word : kBitFieldWords) plain.clear(pf::tableBlock + word);
    bool changed = ste_CopyMasked(next, record, plain);
    for (size_t i = 0; i < std::size(kBitFieldWords); ++i) {
      const size_t word = kBitFieldWords[i];
      if (!used.has(pf::tableBlock + word)) continue;
      const int64_t before = next.tableBlock[word];
      mergeBits(next.tableBlock[word], record.tableBlock[word], used.wordBits[i]);
      changed = changed || next.tableBlock[word] != before;
    }
    if (next.isTable() && !cellsAware)
      for (int i = 0; i < kMaxTabs; ++i)
        if (used.has(pf::tabs + i)) mergeBits(next.tabs[i].tabLeader, record.tabs[i].tabLeader, -1);
    // Returning the same index leaves the run as it is and adds no record to the table.
    if (!changed) return run.runIndex;
    // A positive id is reserved for definitions. Applying definition 3 to a paragraph copies its
    // id, and the sign is turned to give -3, a format derived from it.
    if (next.paraValue1 > 0 && !next.isDefinition()) next.paraValue1 = -next.paraValue1;
    if (old.paraHooks && old.paraHooks->formatChanged) old.paraHooks->formatChanged(document, old, next);
    return ste_AddParagraphFormat(document, kReasonApply, nullptr, next);
  };
  for (SteRange r : ranges) {
    // Either end may lie in a different table, so each is tested alone and can only move outwards.
    if (cellsAware) {
      SteRange table;
      if (ste_IsInTable(document, r.start)) {
        ste_TableRange(document, r.start, table);
        r.start = std::min(r.start, table.start);
      }
      if (ste_IsInTable(document, r.end)) {
        ste_TableRange(document, r.end, table);
        r.end = std::max(r.end, table.end);
      }
    }
    ste_ApplyOverRuns(document, document.paragraphRuns, change, step, r.start, r.end);
  }
  // Finishing once, after the last range, covers the changes of all ranges together.
  ste_FinishRunChange(document, change, true, drawMode);
}

// An index past the table leaves the caller's record untouched.
void ste_GetParagraphFormatAt(const SteDocument& document, size_t index, SteParagraphRecord& record) {
  if (index < document.paragraphTable.size()) record = document.paragraphTable[index];
}

}  // namespace ruvi
