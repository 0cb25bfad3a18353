/*
 * Changes formatting over a range by rewriting run arrays whose runs point into the style and
 * paragraph tables by index. A change builds its ranges, then ste_ApplyOverRuns splits runs and
 * asks a step for each new index, and ste_FinishRunChange merges leftovers, drops unused entries
 * and redraws. The tables count their users, so code that repoints, adds or erases a run must move
 * a use with it, or the purge would delete an entry still in use. Erasing an entry shifts the
 * indices above it, so the places that store such indices are renumbered at once.
 */
#include "styledtext/runs/table_entries.h"

#include <algorithm>

#include "styledtext/document/document.h"
#include "styledtext/engine/globals.h"
#include "styledtext/layout/invalidation.h"
#include "styledtext/redisplay/redisplay.h"
#include "styledtext/runs/run_lookup.h"
#include "styledtext/runs/text_bounds.h"
#include "styledtext/subrefs/sub_ref.h"

namespace ruvi {

namespace {

// Stands in when the small-caps attribute is -1, which means on without a percentage of its own.
constexpr int16_t kSmallCapsDefaultPercent = 75;
constexpr int64_t kKeptBookkeeping = 0xF000;
constexpr uint16_t kFontNameZeroTerminated = 0x0001;
constexpr uint16_t kAlternateZeroTerminated = 0x0040;

uint16_t& runIndex(SteRunList& runs, size_t i) { return runs[i].runIndex; }

// The end record of a link list is no link, and the styles it holds are none.
template <class Visit>
void forEachLink(std::vector<SteLinkRecord>& links, Visit&& visit) {
  // Written as i + 1 < size() rather than i < size() - 1, because the unsigned subtraction would
  // wrap on an empty list.
  for (size_t i = 0; i + 1 < links.size(); ++i) visit(links[i]);
}

// Links name styles without adding to their use counts, so the purge has to ask here before it
// drops an entry whose count is 0.
bool shownByLink(SteDocument& document, size_t index) {
  bool shown = false;
  for (auto* links : {&document.linkSources, &document.linkTargets}) {
    forEachLink(*links, [&](const SteLinkRecord& link) { shown = shown || link.showsStyle(index); });
  }
  return shown;
}

// Works in place through the pointers that styles() yields. With entry 3 removed, a link style of
// 5 becomes 4 and one of 2 stays. An index equal to the removed one is not handled, since the
// purge keeps styles that links show.
void renumberLinkStyles(std::vector<SteLinkRecord>& links, uint16_t removed) {
  forEachLink(links, [&](SteLinkRecord& link) {
    for (uint16_t* style : link.styles()) {
      if (*style > removed) --*style;
    }
  });
}

// The caller must have checked that nothing uses the entry. Anything new that stores a style index
// needs its renumbering added here, or it will name the wrong style after the first purge.
bool removeStyleEntry(SteDocument& document, size_t index) {
  SteStyleRecord& entry = document.styleTable[index];
  // The hook has to run before the erase, while the entry still exists; after the erase the
  // reference `entry` no longer names it.
  if (entry.hooks && entry.hooks->removedFromTable) {
    entry.hooks->removedFromTable(document, *document.globals, kReasonPurged, entry);
  }
  document.styleTable.erase(document.styleTable.begin() + static_cast<ptrdiff_t>(index));
  const auto removed = static_cast<uint16_t>(index);
  ste_RenumberRuns(document.styleRuns, removed, document.styleTable.size());
  ste_RenumberSubRefRuns(document, removed, document.styleTable.size(), false);
  renumberLinkStyles(document.linkSources, removed);
  renumberLinkStyles(document.linkTargets, removed);
  for (SteStyleRecord& style : document.styleTable) {
    // The companion index only has meaning while small caps are on, the same test
    // ste_AdjustCompanionUse makes, so other styles are left alone.
    if (style.attributes[kAttrSmallCaps] != 0 && style.smallCapsStyle > removed) --style.smallCapsStyle;
  }
  if (document.insertionStyle != kSteNoIndex && document.insertionStyle > removed) --document.insertionStyle;
  return true;
}

// Paragraph entries are named only by the paragraph runs and the sub-reference runs as far as this
// renumbering goes, so it is shorter than the one for styles.
void removeParagraphEntry(SteDocument& document, size_t index) {
  document.paragraphTable.erase(document.paragraphTable.begin() + static_cast<ptrdiff_t>(index));
  ste_RenumberRuns(document.paragraphRuns, static_cast<uint16_t>(index), document.paragraphTable.size());
  ste_RenumberSubRefRuns(document, static_cast<uint16_t>(index), document.paragraphTable.size(), true);
}

// Removes the runs that add nothing within the change's range, each giving back
// its use.
void dropRedundantRuns(SteDocument& document, SteRunList& runs, bool styles, int64_t from, int64_t to) {
  // Searches afresh after each erase, because taking one run out gives its neighbours a new pair
  // to compare. With indices 4, 4, 4 in a row, two rounds leave a single run.
  for (;;) {
    uint16_t table = 0;
    const size_t redundant = ste_FindRedundantRun(document, runs, &table, from, to);
    // 0 can serve as "none" because the first run is never a candidate: a run is judged against
    // the one before it.
    if (redundant == 0) break;
    runs.erase(runs.begin() + static_cast<ptrdiff_t>(redundant));
    if (styles) {
      ste_AdjustStyleUse(document, table, -1);
    } else if (table < document.paragraphTable.size()) {
      --document.paragraphTable[table].useCount;
    }
  }
}

// Cleans runs first and tables second, since erasing runs is what brings use counts down to 0. A
// negative `from` and `to` cover the whole text. The style part needs at least two runs, the last
// real one and the closing one.
void purge(SteDocument& document, bool styles, bool paragraphs, int64_t from, int64_t to) {
  // In these states unused entries stay, so table indices do not shift; under kStateKeepFreeSlots
  // alone, ste_AddStyle later refills the free ones.
  const bool keepEntries = (document.stateFlags & (kStateBulkChange | kStateKeepFreeSlots)) != 0;
  const int64_t length = document.textLength;
  if (styles) {
    auto& runs = document.styleRuns;
    dropRedundantRuns(document, runs, true, from, to);
    // Runs that start at or past the end of the text cover nothing. The run before the closing one
    // is taken each time, but a run starting at 0 stays, so an empty document keeps its style.
    while (runs.size() > 2 && runs[runs.size() - 2].start() >= length && runs[runs.size() - 2].start() != 0) {
      ste_AdjustStyleUse(document, runs[runs.size() - 2].runIndex, -1);
      runs.erase(runs.end() - 2);
    }
    const uint16_t last = runs[runs.size() - 2].runIndex;
    // The closing run repeats the index of the last real run, and it counts as a user, so its use
    // moves along with the index.
    if (runs.back().runIndex != last) {
      ste_AdjustStyleUse(document, runs.back().runIndex, -1);
      ste_AdjustStyleUse(document, last, 1);
      runs.back().runIndex = last;
    }
    runs.front().setStart(0);
    if (!keepEntries) {
      // Goes from the top down: an erase shifts only entries already visited. The insertion style
      // is kept though no run may use it, and one entry always remains for runs to point at.
      for (size_t i = document.styleTable.size(); i-- > 0;) {
        if (document.styleTable[i].useCount == 0 && i != document.insertionStyle && document.styleTable.size() > 1 &&
            !shownByLink(document, i)) {
          removeStyleEntry(document, i);
        }
      }
    }
  }
  if (paragraphs) {
    auto& runs = document.paragraphRuns;
    dropRedundantRuns(document, runs, false, from, to);
    runs.front().setStart(0);
    // A paragraph run starting exactly at the end of the text is needed only when the text ends
    // with a break, where an empty last paragraph follows. Otherwise it goes and its use is given
    // back before the erase.
    if (length > 0 && !(document.attributes & kDocEndsWithBreak) && runs.size() > 2 &&
        runs[runs.size() - 2].start() == length) {
      --document.paragraphTable[runs[runs.size() - 2].runIndex].useCount;
      runs.erase(runs.end() - 2);
    }
    if (!keepEntries) {
      for (size_t i = document.paragraphTable.size(); i-- > 0;) {
        if (document.paragraphTable[i].useCount == 0 && document.paragraphTable.size() > 1) {
          removeParagraphEntry(document, i);
        }
      }
    }
  }
}

// Takes the record by value so that its id can be changed for the search. Entries that are not
// definitions are stored with a negated id, so a plain record with id 12 is looked up as -12 and
// is not confused with the definition that holds 12.
template <class Record>
std::optional<size_t> findEqual(const std::vector<Record>& table, Record record, size_t first, int64_t Record::*namedId,
                                bool isDefinition) {
  if (!isDefinition && (record.*namedId) > 0) record.*namedId = -(record.*namedId);
  for (size_t i = first; i < table.size(); ++i) {
    if (ste_SameFields(table[i], record)) return i;
  }
  return std::nullopt;
}

}  // namespace

// A given pair takes precedence over the selection and is clamped in place, so the caller sees the
// clamped values. Without either, paragraph mode falls back to the caret, because a paragraph can
// be formatted with nothing selected, while character mode returns an empty list.
std::vector<SteRange> ste_BuildRangeList(SteDocument& document, SteRange* pair, bool paragraphMode, bool trimBlanks) {
  const int64_t length = document.textLength;
  if (pair) {
    pair->start = std::clamp<int64_t>(pair->start, 0, length);
    pair->end = std::clamp<int64_t>(pair->end, 0, length);
  }
  const bool selected = document.selectionPairCount > 0;
  if (!paragraphMode && !selected && (!pair || pair->start == pair->end)) return {};
  std::vector<SteRange> list;
  if (pair) {
    list.push_back(*pair);
  } else if (selected) {
    for (size_t i = 0; i < document.selectionPairCount && 2 * i + 1 < document.selectionPoints.size(); ++i) {
      const SteSelectionPoint& a = document.selectionPoints[2 * i];
      const SteSelectionPoint& b = document.selectionPoints[2 * i + 1];
      SteRange range{std::min(a.offset, b.offset), std::max(a.offset, b.offset)};
      const SteSelectionPoint& endPoint = a.offset < b.offset ? b : a;
      // Blanks are trimmed only where the later point of the pair carries kPointByUnit; other
      // selections keep their trailing blanks.
      if (trimBlanks && (endPoint.state & kPointByUnit) && !(document.attributes & kDocHostMark)) {
        range.end = ste_TrimTrailingBlanks(document, range);
      }
      list.push_back(range);
    }
  } else {
    const int64_t caret = document.selectionPoints.empty() ? 0 : document.selectionPoints[0].offset;
    list.push_back({caret, caret});
  }
  if (paragraphMode) {
    for (SteRange& range : list) {
      int64_t start = 0;
      int64_t end = 0;
      ste_GetParagraphBounds(document, range.start, &start, nullptr);
      // The last paragraph is found from end - 1, because `end` is exclusive: a range that stops
      // right at the start of the next paragraph must not pull that paragraph in.
      ste_GetParagraphBounds(document, range.end > range.start ? range.end - 1 : range.end, nullptr, &end);
      range = {start, end};
    }
  }
  for (SteRange& range : list) {
    if (range.start > range.end) std::swap(range.start, range.end);
  }
  std::sort(list.begin(), list.end(), [](const SteRange& a, const SteRange& b) { return a.start < b.start; });
  for (size_t i = 1; i < list.size(); ++i) {
    // Needs the sorted order. Two selections in one paragraph both widen to, say, [0, 20]; the
    // second then becomes [20, 20] and is not formatted twice. The outer min keeps a start from
    // passing its own end.
    list[i].start = std::min(std::max(list[i].start, list[i - 1].end), list[i].end);
  }
  return list;
}

// Visits runs without changing them. The first run is visited whatever `to` is, so an empty range
// still reports the format at its offset; `ordinal` lets the step tell that first run from the
// rest.
void ste_WalkRuns(const SteRunList& runs, SteRunChange& change,
                  const std::function<void(SteRunChange&, const SteRun&, uint16_t)>& step, int64_t from, int64_t to) {
  size_t i = ste_FindRunAtOffset(runs, from);
  for (uint16_t ordinal = 0; i < runs.size(); ++i, ++ordinal) {
    if (ordinal > 0 && runs[i].start() >= to) break;
    if (i + 1 == runs.size()) break;  // the closing run covers nothing
    change.largestStart = std::max(change.largestStart, runs[i].start());
    step(change, runs[i], ordinal);
  }
}

// Pass kSteNoIndex as the old index when a run is newly inserted and gives nothing back. Styles go
// through ste_AdjustStyleUse so that a small-caps companion is counted too.
void ste_MoveUse(SteRunChange& change, uint16_t oldIndex, uint16_t newIndex) {
  if (oldIndex == newIndex) return;
  SteDocument& document = *change.document;
  if (change.paragraphs) {
    if (oldIndex != kSteNoIndex) --document.paragraphTable[oldIndex].useCount;
    ++document.paragraphTable[newIndex].useCount;
  } else {
    if (oldIndex != kSteNoIndex) ste_AdjustStyleUse(document, oldIndex, -1);
    ste_AdjustStyleUse(document, newIndex, 1);
  }
}

// The step only chooses a table index; splitting and use counts are handled here. Example: one run
// with index 3 covers 0 to 20 and the step answers 7 for [5, 10). The result is 0:3, 5:7, 10:3,
// with one more use for 7 and one more for 3.
void ste_ApplyOverRuns(SteDocument& document, SteRunList& runs, SteRunChange& change, const SteRunStep& step,
                       int64_t from, int64_t to) {
  change.low = change.low < 0 ? from : std::min(change.low, from);
  change.high = std::max(change.high, to);
  const size_t atTo = ste_FindRunAtOffset(runs, to);
  // Copied before any edit, because the loop may overwrite this run and an insert may move the
  // array. The text from `to` onward gets its old format back from this copy.
  const SteRun remembered = runs[atTo];
  size_t i = ste_FindRunAtOffset(runs, from);
  change.largestStart = std::max(change.largestStart, runs[i].start());
  const uint16_t first = step(change, runs[i]);
  // With no text, or a caret at the very end on a run that starts there, there is nothing to
  // split: the run itself takes the new index, ready for text typed next.
  if (document.textLength == 0 || (from == to && from == runs[i].start() && from == document.textLength)) {
    ste_MoveUse(change, runs[i].runIndex, first);
    if (runs[i].runIndex != first) ++change.changed;
    runs[i].runIndex = first;
    return;
  }
  // An empty range inside the text formats nothing: an empty run there would take the text after it.
  if (from >= to) return;
  if (first != runs[i].runIndex) {
    uint16_t old = runs[i].runIndex;
    if (from > runs[i].start()) {
      runs.insert(runs.begin() + static_cast<ptrdiff_t>(i) + 1, SteRun{from, first, 0});
      ++i;
      // The left part of the split run keeps its index and its use, so the inserted run has no old
      // use to return.
      old = kSteNoIndex;
    }
    runs[i].setStart(from);
    runs[i].runIndex = first;
    ste_MoveUse(change, old, first);
    ++change.changed;
  }
  ++i;
  // Stops before the closing run, which purge brings into line with the last real run.
  for (; i + 1 < runs.size() && runs[i].start() < to; ++i) {
    change.largestStart = std::max(change.largestStart, runs[i].start());
    const uint16_t index = step(change, runs[i]);
    if (index != runs[i].runIndex) {
      ste_MoveUse(change, runs[i].runIndex, index);
      runs[i].runIndex = index;
      ++change.changed;
    }
  }
  if (i < runs.size() && runs[i].start() == to) {
    if (i + 1 < runs.size() && runs[i].runIndex != remembered.runIndex) {
      ste_MoveUse(change, runs[i].runIndex, remembered.runIndex);
      runs[i].runIndex = remembered.runIndex;
    }
  } else if (to < document.textLength) {
    // Inserted even if the step changed nothing, and not counted in `changed`. Such a needless
    // split repeats the index before it, so the purge in ste_FinishRunChange removes it again.
    SteRun tail = remembered;
    tail.setStart(to);
    runs.insert(runs.begin() + static_cast<ptrdiff_t>(i), tail);
    ste_MoveUse(change, kSteNoIndex, remembered.runIndex);
  }
}

// Call it once after the last range has been applied: low and high have by then grown to span all
// of them. The purge runs even if nothing changed, to clear needless splits.
int ste_FinishRunChange(SteDocument& document, SteRunChange& change, bool invalidate, int16_t drawMode) {
  purge(document, change.styles, change.paragraphs, change.low, change.high);
  // A flag left set by an earlier change also leads to invalidation and drawing, but only a change
  // made now raises changeCount.
  if (change.changed || (document.attributes & kDocFormattingChanged)) {
    if (invalidate) {
      ste_InvalidateRange(document, change.low < 0 ? 0 : change.low,
                          change.high < 0 ? document.textLength : change.high);
    }
    if (change.changed) {
      document.attributes |= kDocFormattingChanged;
      ++document.changeCount;
    }
    if (drawMode != kDrawNone) {
      ste_RedrawDocument(document, nullptr, -1, nullptr, nullptr, nullptr, ste_EditDrawMode(drawMode), true);
    }
  }
  return 0;
}

void ste_PurgeRuns(SteDocument& document, bool styles, bool paragraphs) { purge(document, styles, paragraphs, -1, -1); }

void ste_PurgeRunsIn(SteDocument& document, bool styles, bool paragraphs, int64_t from, int64_t to) {
  purge(document, styles, paragraphs, from, to);
}

size_t ste_FindRedundantRun(const SteDocument& document, const SteRunList& runs, uint16_t* tableIndex, int64_t from,
                            int64_t to) {
  const int64_t length = document.textLength;
  // An empty document needs just one real run and the closing run, so run 1 is offered for removal
  // while there are three or more.
  if (length == 0) {
    if (runs.size() >= 3) {
      if (tableIndex) *tableIndex = runs[1].runIndex;
      return 1;
    }
    return 0;
  }
  // Steps back one run so that the run holding `from` is itself compared with the one before it; a
  // change often makes just these two equal.
  size_t i = from < 0 ? 0 : ste_FindRunAtOffset(runs, from);
  if (i > 0) --i;
  for (; i + 2 < runs.size(); ++i) {
    const SteRun& run = runs[i];
    const SteRun& next = runs[i + 1];
    if (to > 0 && next.start() > to) return 0;
    // A run can go if it does not start after its predecessor, starts beyond the reach of the
    // text, or repeats the predecessor's index. The loop bound keeps the closing run from being
    // offered.
    if (next.start() <= run.start() || next.start() >= length + kSteClosingRunGap || next.runIndex == run.runIndex) {
      if (tableIndex) *tableIndex = next.runIndex;
      return i + 1;
    }
  }
  return 0;
}

// Call it after the erase, with the table's new size. With entry 2 removed from six, index 5
// becomes 4 and index 1 stays; whatever still lies past the end is pulled back to the last entry.
void ste_RenumberRuns(SteRunList& runs, uint16_t removed, size_t newCount) {
  for (size_t i = 0; i < runs.size(); ++i) {
    uint16_t& index = runIndex(runs, i);
    if (index == kSteNoIndex) continue;
    if (index > removed) --index;
    if (index >= newCount) index = newCount ? static_cast<uint16_t>(newCount - 1) : 0;
  }
}

void ste_AdjustStyleUse(SteDocument& document, uint16_t index, int64_t delta) {
  if (index >= document.styleTable.size()) return;
  document.styleTable[index].useCount += delta;
  ste_AdjustCompanionUse(document, index, delta);
}

// Expects a valid index, which ste_AdjustStyleUse checks first. A style that names itself as
// companion is not counted twice.
void ste_AdjustCompanionUse(SteDocument& document, uint16_t index, int64_t delta) {
  const SteStyleRecord& style = document.styleTable[index];
  if (style.attributes[kAttrSmallCaps] == 0) return;
  const auto companion = static_cast<size_t>(style.smallCapsStyle);
  if (companion < document.styleTable.size() && companion != index) document.styleTable[companion].useCount += delta;
}

std::optional<size_t> ste_FindEqualRecord(const std::vector<SteStyleRecord>& table, const SteStyleRecord& record,
                                          size_t first) {
  return findEqual(table, record, first, &SteStyleRecord::styleId, record.isDefinition());
}

std::optional<size_t> ste_FindEqualRecord(const std::vector<SteParagraphRecord>& table,
                                          const SteParagraphRecord& record, size_t first) {
  return findEqual(table, record, first, &SteParagraphRecord::paraValue1,
                   (record.paraValue8 & kParagraphDefinition) != 0);
}

// Does not look for an equal entry; callers that want sharing search first. The entry comes back
// with no use unless it is a definition, so a run must take it before the next purge. `record`
// must live outside the table, since growing the vector would leave a reference into it dangling.
uint16_t ste_AddStyle(SteDocument& document, SteDocument* source, int reason, const SteStyleRecord& record) {
  auto& table = document.styleTable;
  size_t index = table.size();
  if ((document.stateFlags & kStateKeepFreeSlots) && !(document.stateFlags & kStateBulkChange)) {
    for (size_t i = 0; i < table.size(); ++i) {
      if (table[i].useCount == 0 && i != document.insertionStyle) {
        index = i;
        break;
      }
    }
  }
  if (index == table.size()) table.emplace_back();
  SteStyleRecord& entry = table[index];
  entry = record;
  entry.useCount = 0;
  if (entry.hooks && entry.hooks->enteredTable) entry.hooks->enteredTable(source, document, reason, entry);
  // A definition holds one use of its own, which keeps it through purges though no run points at
  // it. Other entries get a negated id, the form findEqual searches for.
  if (entry.isDefinition()) {
    entry.useCount = 1;
  } else if (entry.styleId > 0) {
    entry.styleId = -entry.styleId;
  }
  entry.bookkeeping &= kKeptBookkeeping | (entry.isDefinition() ? kBookkeepingDefinition : 0);
  return static_cast<uint16_t>(index);
}

// Builds the reduced style that small caps draw with and stores its index in `style`. `style` must
// not be an element of the table, because adding the companion may move the table before that
// index is written.
void ste_AddSmallCapsCompanion(SteDocument& document, SteStyleRecord& style) {
  SteStyleRecord companion = style;
  const int16_t percent =
      style.attributes[kAttrSmallCaps] == -1 ? kSmallCapsDefaultPercent : style.attributes[kAttrSmallCaps];
  companion.attributes[kAttrAllCaps] = 0;
  companion.attributes[kAttrLowerCase] = 0;
  // Cleared so that the companion has no companion itself and use counting stops after one level.
  companion.attributes[kAttrSmallCaps] = 0;
  // The size sits above the low 16 bits and is worked out in whole units: 12 at 75 percent gives
  // 9, and 11 gives 8 since 8.25 is cut.
  companion.pointSize = ((style.pointSize >> 16) * percent / 100) << 16;
  companion.styleId = 0;
  companion.bookkeeping = 0;
  companion.useCount = 0;
  // Runs before the search, so the hook's values for the smaller size are in the record that is
  // compared and stored.
  if (companion.hooks && companion.hooks->init) {
    companion.hooks->init(document, companion, ste_FontOfStyle(document, companion));
  }
  uint16_t index = 0;
  if (const auto found = ste_FindEqualRecord(document.styleTable, companion)) {
    index = static_cast<uint16_t>(*found);
  } else {
    index = ste_AddStyle(document, nullptr, kReasonFindOrAdd, companion);
  }
  style.smallCapsStyle = index;
  // A definition gets its own use directly in ste_AddStyle, not through ste_AdjustStyleUse, so the
  // companion's use has to be taken here.
  if (style.isDefinition()) ++document.styleTable[index].useCount;
}

// Unlike ste_AddStyle it shares an equal entry if there is one, and then returns that entry with
// its count untouched.
uint16_t ste_AddParagraphFormat(SteDocument& document, int reason, SteDocument*, const SteParagraphRecord& record) {
  if (const auto found = ste_FindEqualRecord(document.paragraphTable, record)) return static_cast<uint16_t>(*found);
  SteParagraphRecord& entry = document.paragraphTable.emplace_back(record);
  entry.useCount = 0;
  entry.leftIndent = std::max<int64_t>(entry.leftIndent, 0);
  entry.rightIndent = std::max<int64_t>(entry.rightIndent, 0);
  // A first line may start left of the margin, as a hanging list mark does; drawing keeps it on the page.
  (void)reason;
  if (entry.paraHooks && entry.paraHooks->slot4) entry.paraHooks->slot4(document);
  const bool definition = (entry.paraValue8 & kParagraphDefinition) != 0;
  if (definition) {
    entry.useCount = 1;
  } else if (entry.paraValue1 > 0) {
    entry.paraValue1 = -entry.paraValue1;
  }
  entry.paraValue8 &= kKeptBookkeeping | (definition ? kParagraphDefinition : 0);
  return static_cast<uint16_t>(document.paragraphTable.size() - 1);
}

// Each font's own flag says how its name is stored, so names in different forms can still match.
// strnlen stops at the array's size if no zero is found, and the comparison is exact, including
// case.
bool ste_SameFontName(const SteFontRecord& a, const SteFontRecord& b, int which) {
  const uint16_t zeroFlag = which == 0 ? kFontNameZeroTerminated : kAlternateZeroTerminated;
  const auto text = [&](const SteFontRecord& font) {
    const SteFontName& name = which == 0 ? font.name : font.alternateName;
    if (font.flags & zeroFlag) {
      const auto* begin = reinterpret_cast<const char*>(name.data());
      return std::string_view(begin, strnlen(begin, name.size()));
    }
    return ste_FontNameText(name);
  };
  return text(a) == text(b);
}

// Tests bits 8 to 27 only: 255 passes and 256 does not, while higher bits play no part.
bool ste_FitsInByte(int64_t value) { return (value & 0x0FFFFF00) == 0; }

// Lays the style found for a tag over a base style. In that look a zero field means "leave the
// base value", so only what it sets is taken over. An explicit `tag` wins over the one in the
// style's attributes.
void ste_ApplyTagLook(SteDocument& document, const SteStyleRecord& style, SteStyleRecord& output,
                      SteFontRecord* outputFont, int64_t tag) {
  output = style;
  const int64_t id = tag != 0 ? tag : style.attributes[kAttrTag];
  if (const SteStyleRecord* look = ste_FindStyleById(document, id, nullptr)) {
    if (look->fontIndex != 0) output.fontIndex = look->fontIndex;
    for (int i = 0; i < kStyleAttributeCount; ++i) {
      if (i == kAttrTag || look->attributes[i] == 0) continue;
      // An attribute of -1 in the look inverts the base: 0 becomes -1 and -1 becomes 0, so an
      // italic look inside italic text stands out upright.
      output.attributes[i] =
          look->attributes[i] == -1 ? static_cast<int16_t>(~output.attributes[i]) : look->attributes[i];
    }
    for (auto field : {&SteStyleRecord::pointSize, &SteStyleRecord::auxValue2, &SteStyleRecord::auxValue5,
                       &SteStyleRecord::auxValue6, &SteStyleRecord::auxValue7, &SteStyleRecord::charSpacing}) {
      if (look->*field != 0) output.*field = look->*field;
    }
    if (!(look->textColor == SteColor{})) output.textColor = look->textColor;
    if (!(look->backColor == SteColor{})) output.backColor = look->backColor;
  }
  // The look is now merged in, so the tag is cleared to keep it from being applied again, and the
  // companion index, which belonged to the base style, is dropped.
  output.attributes[kAttrTag] = 0;
  output.smallCapsStyle = 0;
  // Must come before the font lookup. As 0 in a look means "no change", -1 is how it asks for font
  // 0: it passes through the merge and is turned into 0 here.
  if (output.fontIndex == -1) output.fontIndex = 0;
  const SteFontRecord& font = ste_FontOfStyle(document, output);
  if (output.hooks && output.hooks->init) output.hooks->init(document, output, font);
  if (outputFont) *outputFont = font;
}

}  // namespace ruvi
