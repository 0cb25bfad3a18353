/*
 * Reads and changes character style through the document's style runs, which hold indexes into a
 * shared style table. A range is first turned into a list of ranges. Reading folds the styles of
 * the runs under them into one record and one mask; applying edits a copy of a run's record, finds
 * or adds that copy in the table and gives the run the resulting index. When the list comes back
 * empty, both turn to the insertion point, and applying may then change the insertion style. The
 * last run closes the list, so the loops over runs stop before it.
 */
#include "styledtext/styles/style_info.h"

#include <algorithm>
#include <type_traits>

#include "styledtext/blocks/block_table.h"
#include "styledtext/document/document.h"
#include "styledtext/engine/globals.h"
#include "styledtext/layout/invalidation.h"
#include "styledtext/runs/run_lookup.h"
#include "styledtext/runs/table_entries.h"
#include "styledtext/subrefs/sub_ref.h"
#include "styledtext/view/layout_bridge.h"

namespace ruvi {
namespace {

// The fields of a definition that reach an embedded object through a named style.
constexpr size_t kEmbedFields[] = {style_field::fontIndex,  style_field::styleId,   style_field::smallCapsStyle,
                                   style_field::pointSize,  style_field::textColor, style_field::backColor,
                                   style_field::auxValue5,  style_field::auxValue6, style_field::auxValue7,
                                   style_field::charSpacing};

// A named style keeps what was changed locally: attributes and colours that no longer equal the definition stay.
SteStyleMask narrowForNamedStyle(SteDocument& document, const SteStyleRecord& run, const SteStyleMask& given) {
  // An embedded object's mask is built up from nothing, so a given field outside this list and the
  // attributes is dropped.
  if (run.isEmbedded()) {
    SteStyleMask mask;
    for (const size_t field : kEmbedFields) mask.set(field, given.has(field));
    for (int i = 0; i < kStyleAttributeCount; ++i)
      mask.set(style_field::attribute(i), given.has(style_field::attribute(i)));
    return mask;
  }
  // A negative styleId names the definition the run is derived from: -12 looks up definition 12.
  // With no definition to compare against, the mask stays as given.
  const SteStyleRecord* definition = run.styleId < 0 ? ste_FindStyleById(document, -run.styleId, nullptr) : nullptr;
  if (!definition) return given;
  SteStyleMask mask = given;
  SteStyleMask same;
  // Or mode adds a bit for a field that is equal in both records. A text colour changed locally
  // differs from the definition's, so its bit stays clear and the copy leaves that colour alone.
  ste_CompareFields(run, *definition, same, SteMaskMode::Or);
  for (int i = 0; i < kStyleAttributeCount; ++i)
    mask.set(style_field::attribute(i), same.has(style_field::attribute(i)));
  mask.set(style_field::textColor, same.has(style_field::textColor));
  mask.set(style_field::backColor, same.has(style_field::backColor));
  // Set whatever else was narrowed, so the run takes on the new style's id even where its local
  // changes stay.
  mask.set(style_field::styleId);
  return mask;
}

// The record the apply makes of a run's style, ready to be found or added.
bool applyTo(SteDocument& document, SteStyleRecord& record, const SteStyleRecord& style, const SteStyleMask& given) {
  const SteStyleMask mask =
      (document.stateFlags & kStateApplyingNamedStyle) ? narrowForNamedStyle(document, record, given) : given;
  // Kept from before the copy, because the hook is given the old and the new state side by side.
  const SteStyleRecord before = record;
  // On false the change count and the hook are skipped, and the range step keeps the run's old
  // index.
  if (!ste_CopyMasked(record, style, mask)) return false;
  // A record taken over from a definition is derived from it, never the definition itself.
  if (record.styleId > 0 && !record.isDefinition()) record.styleId = -record.styleId;
  ++document.changeCount;
  if (record.hooks && record.hooks->afterApply) record.hooks->afterApply(document, before, record, mask);
  return true;
}

}  // namespace

int64_t ste_GetStyleInfo(SteDocument& document, const SteRange* range, int compareMode, SteStyleRecord& style,
                         SteStyleMask& mask) {
  const SteStyleRecord reference = style;
  // The modes work from opposite ends. Mode 0 starts with all fields, and And removes those that
  // differ from the first run; otherwise the mask starts empty, and Or adds a field once one run
  // equals the reference. Over point sizes 12, 12 and 14, mode 0 answers 12 with the size bit
  // clear, while comparing with a reference of 14 sets it.
  if (compareMode == 0) {
    style = SteStyleRecord{};
    mask.setAll();
  } else {
    mask.clearAll();
  }
  SteRange pair = range ? *range : SteRange{};
  const std::vector<SteRange> ranges = ste_BuildRangeList(document, range ? &pair : nullptr, false, false);
  if (!ranges.empty()) {
    bool first = true;
    for (const SteRange& r : ranges) {
      for (size_t i = ste_StyleRunAt(document, r.start); i + 1 < document.styleRuns.size(); ++i) {
        const SteRun& run = document.styleRuns[i];
        // An empty range still reads one run: for 5 to 5, a run starting at 5 would end the loop
        // at once without the exception for the first run.
        if (run.start() >= r.end && !(first && run.start() == r.start)) break;
        const SteStyleRecord& record = document.styleTable[run.runIndex];
        if (compareMode != 0) {
          ste_CompareFields(record, reference, mask, SteMaskMode::Or);
        } else if (first) {
          style = record;
        } else {
          ste_CompareFields(record, style, mask, SteMaskMode::And);
        }
        // Not reset between ranges, so runs of later ranges are compared with the first run of the
        // first range.
        first = false;
      }
    }
    return ranges.front().start;
  }
  int64_t offset = 0;
  const SteStyleRecord* record = nullptr;
  if (range) {
    offset = ste_NormalizeOffset(document, range->start);
    record = &ste_StyleAtOffset(document, offset);
  } else {
    offset = ste_NormalizeOffset(document, -1);
    // An insertion style beyond the table falls back to entry 0.
    const uint16_t index = document.insertionStyle < document.styleTable.size() ? document.insertionStyle : 0;
    record = &document.styleTable[index];
  }
  if (compareMode == 0)
    style = *record;
  else
    ste_CompareFields(*record, reference, mask, SteMaskMode::Or);
  return offset;
}

void ste_SetStyleInfo(SteDocument& document, const SteRange* range, const SteStyleRecord& style,
                      const SteStyleMask& mask, int16_t drawMode) {
  // The caller's mask is const, so the font bit is cleared in a copy.
  SteStyleMask withoutFont = mask;
  withoutFont.clear(style_field::fontIndex);
  ste_ApplyStyleInfo(document, range, style, withoutFont, drawMode, false);
}

void ste_ApplyStyleInfo(SteDocument& document, const SteRange* range, const SteStyleRecord& style,
                        const SteStyleMask& mask, int16_t drawMode, bool trimBlanks) {
  SteRange pair = range ? *range : SteRange{};
  const std::vector<SteRange> ranges = ste_BuildRangeList(document, range ? &pair : nullptr, false, trimBlanks);
  if (!ranges.empty()) {
    SteRunChange change;
    change.document = &document;
    change.styles = true;
    int64_t low = ranges.front().start, high = ranges.front().end;
    const SteRunStep step = [&](SteRunChange&, const SteRun& run) -> uint16_t {
      // Edited as a copy, since other runs can share this table entry and must keep their style.
      SteStyleRecord record = document.styleTable[run.runIndex];
      if (!applyTo(document, record, style, mask)) return run.runIndex;
      return ste_FindOrAddStyle(document, nullptr, kReasonApply, record);
    };
    for (const SteRange& r : ranges) {
      ste_ApplyOverRuns(document, document.styleRuns, change, step, r.start, r.end);
      low = std::min(low, r.start);
      high = std::max(high, r.end);
    }
    // The change is finished once, over the span that covers all ranges: 3 to 8 and 20 to 25
    // finish as 3 to 25.
    change.low = low;
    change.high = high;
    ste_FinishRunChange(document, change, true, drawMode);
    return;
  }
  const int64_t caret = ste_NormalizeOffset(document, -1);
  // With no text to change, a range counts only if it starts at the caret; elsewhere the insertion
  // style must stay as it is.
  if (range && ste_NormalizeOffset(document, range->start) != caret) return;
  SteStyleRecord current;
  SteStyleMask ignored;
  ste_GetStyleInfo(document, nullptr, 0, current, ignored);
  ste_CopyMasked(current, style, mask);
  // Runs before the lookup, so whatever it changes in the record is part of what gets stored.
  if (current.hooks && current.hooks->insertionFixup) current.hooks->insertionFixup(document, current, caret);
  const uint16_t old = document.insertionStyle;
  document.insertionStyle = ste_FindOrAddStyle(document, nullptr, kReasonApply, current);
  // From here on the text is empty, and its one run has to follow the insertion style.
  if (document.textLength > 0 || current.isEmbedded()) return;
  if (current.charUnitStep == 0 && document.styleRuns.size() >= 2) {
    SteRun& only = document.styleRuns.front();
    // The use counts move together with the index; an equal index needs no change to either.
    if (only.runIndex != document.insertionStyle) {
      ste_AdjustStyleUse(document, only.runIndex, -1);
      only.runIndex = document.insertionStyle;
      ste_AdjustStyleUse(document, only.runIndex, 1);
    }
    document.textBlocks.front().flags() |= kBlockNew;
    if (drawMode != 0 && document.hooks.DrawCaretHook && document.selectionPairCount == 0 &&
        !document.selectionPoints.empty()) {
      document.hooks.DrawCaretHook(document, &document.selectionPoints.front(), 4);
      document.hooks.DrawCaretHook(document, &document.selectionPoints.front(), 3);
    }
  }
  (void)old;
  if (document.textView) document.textView->stylesChanged();
}

bool ste_FindStyleRun(SteDocument& document, int64_t& offset, int64_t& end, const SteStyleRecord& reference,
                      const SteStyleMask& mask, const SteStyleRecord* andMask) {
  if (offset >= document.textLength) return false;
  // The reference is not ANDed, so it must already lie within andMask: 0x0B masked with 0x03 gives
  // 3 and matches a reference of 3, but a reference of 0x0B could not match. Fields that are
  // neither integers nor indexable lists of them are compared unmasked.
  const auto matches = [&](const SteStyleRecord& record) {
    SteStyleRecord masked = record;
    if (andMask)
      SteStyleRecord::forEachField(masked, *andMask, [](size_t, auto& value, const auto& bits) {
        if constexpr (std::is_integral_v<std::decay_t<decltype(value)>>) {
          value &= bits;
        } else if constexpr (requires { value[0] &= bits[0]; }) {
          for (size_t i = 0; i < value.size(); ++i) value[i] &= bits[i];
        }
      });
    bool same = true;
    SteStyleRecord::forEachField(masked, reference, [&](size_t field, const auto& value, const auto& wanted) {
      if (mask.has(field) && !(value == wanted)) same = false;
    });
    return same;
  };
  auto& runs = document.styleRuns;
  for (size_t i = ste_StyleRunAt(document, offset); i + 1 < runs.size(); ++i) {
    if (!matches(document.styleTable[runs[i].runIndex])) continue;
    // This can lie before the offset passed in: a search from 7 inside a matching run that starts
    // at 5 answers 5.
    offset = runs[i].start();
    size_t last = i;
    while (last + 2 < runs.size() && matches(document.styleTable[runs[last + 1].runIndex])) ++last;
    // The scan above never tests the closing run, so runs[last + 1] exists. The closing run can
    // start past the text, hence the limit to textLength.
    end = std::min(runs[last + 1].start(), document.textLength);
    return true;
  }
  return false;
}

uint64_t ste_GetStyleClassAt(SteDocument& document, int64_t offset, SteRange* range) {
  offset = ste_NormalizeOffset(document, offset);
  const size_t i = ste_StyleRunAt(document, offset);
  if (range) {
    range->start = document.styleRuns[i].start();
    range->end =
        std::min(document.styleRuns[i + 1 < document.styleRuns.size() ? i + 1 : i].start(), document.textLength);
  }
  return document.styleTable[document.styleRuns[i].runIndex].classFlags;
}

bool ste_CopyStyleById(SteDocument& document, int64_t styleId, SteStyleRecord& style) {
  const SteStyleRecord* found = ste_FindStyleById(document, styleId, nullptr);
  // On failure the caller's record is left untouched.
  if (!found) return false;
  style = *found;
  return true;
}

}  // namespace ruvi
