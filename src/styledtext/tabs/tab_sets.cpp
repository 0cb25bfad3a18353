/*
 * Sets and reports the tab stops of the paragraphs a range touches. The setter walks the paragraph
 * runs, edits a copy of each run's format and hands the run the index of the entry added for it,
 * so a table entry that other runs share is not edited in place. The reader walks the same runs
 * and merges their stops by position into one list. Both pass over table paragraphs, whose tab
 * records describe cells.
 */
#include "styledtext/tabs/tab_sets.h"

#include <algorithm>

#include "styledtext/document/document.h"
#include "styledtext/floating/floating_objects.h"
#include "styledtext/redisplay/redisplay.h"
#include "styledtext/runs/run_lookup.h"
#include "styledtext/runs/table_entries.h"
#include "styledtext/styles/style_info.h"

namespace ruvi {
namespace {

// Applies the tabs to one format; false when nothing changed.
bool applyTabs(SteParagraphRecord& format, const std::vector<SteTabRecord>& tabs, const std::vector<int64_t>* flags) {
  bool changed = false;
  for (size_t i = 0; i < tabs.size(); ++i) {
    // Tabs beyond the end of a shorter `flags` are still applied.
    if (flags && i < flags->size() && (*flags)[i] == 0) continue;
    const SteTabRecord& tab = tabs[i];
    // Found anew for each tab, since the one before may have added or deleted a stop.
    const auto end = format.tabs.begin() + format.tabCount;
    const auto at =
        std::find_if(format.tabs.begin(), end, [&](const SteTabRecord& t) { return t.tabPosition == tab.tabPosition; });
    if (at != end) {
      if (tab.tabKind == 0) {
        // Closes the gap and clears the slot left over: deleting 72 from 36, 72, 108 leaves 36,
        // 108 and a count of 2.
        std::move(at + 1, end, at);
        format.tabs[--format.tabCount] = SteTabRecord{};
        changed = true;
      } else if (!(*at == tab)) {
        *at = tab;
        changed = true;
      }
    } else if (tab.tabKind != 0 && format.tabCount < kMaxTabs) {
      // A full set takes no new stop, but its stops can still be moved, changed and taken off.
      format.tabs[format.tabCount++] = tab;
      changed = true;
    }
  }
  return changed;
}

}  // namespace

void ste_SetTab(SteDocument& document, const SteRange* range, const SteTabRecord& tab, int16_t drawMode) {
  ste_SetTabs(document, range, {tab}, nullptr, drawMode);
}

void ste_SetTabs(SteDocument& document, const SteRange* range, const std::vector<SteTabRecord>& tabs,
                 const std::vector<int64_t>* flags, int16_t drawMode) {
  SteRange pair = range ? *range : SteRange{};
  const std::vector<SteRange> ranges = ste_BuildRangeList(document, range ? &pair : nullptr, true, false);
  if (drawMode != 0) ste_DrawCaret(document, 4);
  SteRunChange change;
  change.document = &document;
  change.paragraphs = true;
  const SteRunStep step = [&](SteRunChange&, const SteRun& run) -> uint16_t {
    // Held by value, so it stays as it was whatever the hook or the added entry does to the table.
    const SteParagraphRecord old = document.paragraphTable[run.runIndex];
    if (old.isTable()) return run.runIndex;
    SteParagraphRecord next = old;
    if (!applyTabs(next, tabs, flags)) return run.runIndex;
    if (old.paraHooks && old.paraHooks->formatChanged) old.paraHooks->formatChanged(document, old, next);
    // A positive value changes sign, 5 to -5, after the hook has seen it; zero and negative values
    // stay.
    if (next.paraValue1 > 0 && !next.isDefinition()) next.paraValue1 = -next.paraValue1;
    return ste_AddParagraphFormat(document, kReasonApply, nullptr, next);
  };
  for (const SteRange& r : ranges) {
    ste_ApplyOverRuns(document, document.paragraphRuns, change, step, r.start, r.end);
  }
  // The ranges share one change, finished once after the last of them.
  ste_FinishRunChange(document, change, true, drawMode);
}

void ste_GetTabs(SteDocument& document, const SteRange* range, std::vector<SteTabUse>& tabs,
                 std::vector<int64_t>* uniform, int64_t* origin) {
  tabs.clear();
  if (uniform) uniform->clear();
  SteRange pair = range ? *range : SteRange{};
  const std::vector<SteRange> ranges = ste_BuildRangeList(document, range ? &pair : nullptr, true, false);
  if (origin) {
    const int64_t first = ranges.empty() ? 0 : ranges.front().start;
    *origin = ste_PageAreaAt(document, first, document.tabOrigin).left;
  }
  int64_t paragraphs = 0;
  for (const SteRange& r : ranges) {
    for (size_t i = ste_ParagraphRunAt(document, r.start); i + 1 < document.paragraphRuns.size(); ++i) {
      const SteRun& run = document.paragraphRuns[i];
      // A run starting at the range's end is left out unless the range is empty: 10 to 20 skips a
      // run at 20, 20 to 20 takes it.
      if (run.start() > r.end || (run.start() == r.end && run.start() != r.start)) break;
      const SteParagraphRecord& format = document.paragraphTable[run.runIndex];
      if (format.isTable() || format.tabCount == 0) continue;
      ++paragraphs;
      for (int t = 0; t < format.tabCount; ++t) {
        const SteTabRecord& tab = format.tabs[t];
        const auto found = std::find_if(tabs.begin(), tabs.end(),
                                        [&](const SteTabUse& use) { return use.tab.tabPosition == tab.tabPosition; });
        if (found == tabs.end()) {
          tabs.push_back({tab, 1});
        } else if (found->tab.tabKind == tab.tabKind && found->tab.tabLeader == tab.tabLeader &&
                   found->tab.tabRef == tab.tabRef) {
          if (found->count > 0) ++found->count;
        } else {
          // Zero marks a stop whose settings differ between paragraphs, and later matches never
          // raise it again.
          found->count = 0;
        }
      }
    }
  }
  // With three runs counted, a stop found alike in two has count 2 and gets 0. A listed stop means
  // at least one run was counted, so a zero count never passes as uniform.
  if (uniform)
    for (const SteTabUse& use : tabs) uniform->push_back(use.count >= paragraphs ? -1 : 0);
}

}  // namespace ruvi
