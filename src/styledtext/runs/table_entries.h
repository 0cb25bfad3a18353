// The common pieces of every formatting change over a range: the range list, the walk and the split-and-apply
// over runs, the purge of redundant runs and unused table entries, and finding or adding style and paragraph
// entries with their use counts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "styledtext/records/paragraph_record.h"
#include "styledtext/records/style_record.h"
#include "styledtext/runs/run_list.h"

namespace ruvi {

struct SteDocument;
struct SteFontRecord;

// Reasons passed to the table hooks.
inline constexpr int kReasonFindOrAdd = 7;
inline constexpr int kReasonApply = 9;
inline constexpr int kReasonPurged = 10;

// What a formatting change over runs keeps between its steps.
struct SteRunChange {
  SteDocument* document = nullptr;
  bool styles = false;
  bool paragraphs = false;
  int64_t low = -1;  // -1: the whole text
  int64_t high = -1;
  int64_t changed = 0;
  int64_t largestStart = 0;
};

using SteRunStep = std::function<uint16_t(SteRunChange& change, const SteRun& run)>;

// The ranges of a pair or of the selection: ordered, sorted and not overlapping. Empty when there is nothing.
std::vector<SteRange> ste_BuildRangeList(SteDocument& document, SteRange* pair, bool paragraphMode, bool trimBlanks);
void ste_WalkRuns(const SteRunList& runs, SteRunChange& change,
                  const std::function<void(SteRunChange&, const SteRun&, uint16_t)>& step, int64_t from, int64_t to);
void ste_ApplyOverRuns(SteDocument& document, SteRunList& runs, SteRunChange& change, const SteRunStep& step,
                       int64_t from, int64_t to);
void ste_MoveUse(SteRunChange& change, uint16_t oldIndex, uint16_t newIndex);
int ste_FinishRunChange(SteDocument& document, SteRunChange& change, bool invalidate, int16_t drawMode);
void ste_PurgeRuns(SteDocument& document, bool styles, bool paragraphs);
// The purge of a change: redundant runs within [from, to], then unused entries.
void ste_PurgeRunsIn(SteDocument& document, bool styles, bool paragraphs, int64_t from, int64_t to);
// The index of a run that can go, or 0; `tableIndex` receives the entry it used.
size_t ste_FindRedundantRun(const SteDocument& document, const SteRunList& runs, uint16_t* tableIndex, int64_t from,
                            int64_t to);
void ste_RenumberRuns(SteRunList& runs, uint16_t removed, size_t newCount);

// Use counts: a small-caps style's companion follows its parent.
void ste_AdjustStyleUse(SteDocument& document, uint16_t index, int64_t delta);
void ste_AdjustCompanionUse(SteDocument& document, uint16_t index, int64_t delta);

std::optional<size_t> ste_FindEqualRecord(const std::vector<SteStyleRecord>& table, const SteStyleRecord& record,
                                          size_t first = 0);
std::optional<size_t> ste_FindEqualRecord(const std::vector<SteParagraphRecord>& table,
                                          const SteParagraphRecord& record, size_t first = 0);
uint16_t ste_AddStyle(SteDocument& document, SteDocument* source, int reason, const SteStyleRecord& record);
void ste_AddSmallCapsCompanion(SteDocument& document, SteStyleRecord& style);
uint16_t ste_AddParagraphFormat(SteDocument& document, int reason, SteDocument* source,
                                const SteParagraphRecord& record);

bool ste_SameFontName(const SteFontRecord& a, const SteFontRecord& b, int which);
bool ste_FitsInByte(int64_t value);
void ste_ApplyTagLook(SteDocument& document, const SteStyleRecord& style, SteStyleRecord& output,
                      SteFontRecord* outputFont, int64_t tag);

}  // namespace ruvi
