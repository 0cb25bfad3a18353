/*
 * Reads the font of a range and applies font fields to one. Styles name their font by an index
 * into the font table, so reading walks the style runs and follows that index, while setting finds
 * or adds a complete font record and applies a style change that carries its index. The mask
 * passed with a font tells which of its fields count.
 */
#include "styledtext/styles/font_info.h"

#include "styledtext/blocks/block_table.h"
#include "styledtext/document/document.h"
#include "styledtext/runs/run_lookup.h"
#include "styledtext/runs/table_entries.h"
#include "styledtext/styles/style_info.h"

namespace ruvi {
namespace {

namespace ff = font_field;

// Called on copies only, so the font table keeps both names.
void showAlternate(SteFontRecord& font) {
  if (font.flags & kFontAlternateInUse) font.name = font.alternateName;
}

// The document's font 0 with the masked fields of `font`. The plain setter clears an unmasked name and always
// takes the caller's alternate name; the style setter marks a masked name as one that exists.
SteFontRecord fontToApply(const SteDocument& document, const SteFontRecord& font, SteFontMask& mask, bool styleSetter) {
  // Fields outside the mask come from font 0, not from the fonts in the range. The mask can gain a
  // bit here, which is why the setters pass a copy.
  SteFontRecord copy = document.fontTable.front();
  if (styleSetter) {
    if (mask.has(ff::name)) copy.flags |= kFontExists;
  } else {
    if (!mask.has(ff::name)) copy.name.fill(0);
    mask.set(ff::alternateName);
  }
  ste_CopyMasked(copy, font, mask);
  return copy;
}

// The style is taken by value because its fontIndex is replaced, whatever the caller had put
// there.
void applyWithFont(SteDocument& document, const SteRange* range, SteStyleRecord style, SteStyleMask styleMask,
                   const SteFontRecord& font, int16_t drawMode) {
  style.fontIndex = static_cast<int16_t>(ste_FindOrAddFont(document, font));
  styleMask.set(style_field::fontIndex);
  ste_ApplyStyleInfo(document, range, style, styleMask, drawMode, false);
}

}  // namespace

int64_t ste_GetFontInfo(SteDocument& document, const SteRange* range, bool accumulate, SteFontRecord& font,
                        SteFontMask& mask) {
  // Without accumulate the first run fills `font`, and each later run can only clear mask bits.
  // With it the caller's font stays the reference, and the mask gathers bits from every run.
  if (!accumulate) {
    font = SteFontRecord{};
    font.encoding = 0;
    mask.setAll();
  } else {
    mask.clearAll();
  }
  SteRange pair = range ? *range : SteRange{};
  const std::vector<SteRange> ranges = ste_BuildRangeList(document, range ? &pair : nullptr, false, false);
  // With no range to read, the insertion style supplies the font; an index outside the table falls
  // back to style 0.
  if (ranges.empty()) {
    const uint16_t index = document.insertionStyle < document.styleTable.size() ? document.insertionStyle : 0;
    SteFontRecord record = ste_FontOfStyle(document, document.styleTable[index]);
    showAlternate(record);
    if (!accumulate)
      font = record;
    else
      ste_CompareFields(record, font, mask, SteMaskMode::Or);
    return ste_NormalizeOffset(document, -1);
  }
  bool first = true;
  for (const SteRange& r : ranges) {
    // The bound leaves out the last run, which only closes the list.
    for (size_t i = ste_StyleRunAt(document, r.start); i + 1 < document.styleRuns.size(); ++i) {
      const SteRun& run = document.styleRuns[i];
      // Runs from the range's end on are not read, except that an empty first range still reads
      // one: for 5 to 5, a run that starts at 5 counts.
      if (run.start() >= r.end && !(first && run.start() == r.start)) break;
      const SteFontRecord& record = ste_FontOfStyle(document, document.styleTable[run.runIndex]);
      if (accumulate)
        ste_CompareFields(record, font, mask, SteMaskMode::Or);
      else if (first)
        font = record;
      else
        ste_CompareFields(record, font, mask, SteMaskMode::And);
      first = false;
    }
  }
  // Done after the loop, so the runs are compared by their stored names.
  showAlternate(font);
  return ranges.front().start;
}

// Changes no style field but the font index, starting from a default style and mask.
void ste_SetFontInfo(SteDocument& document, const SteRange* range, const SteFontRecord& font, const SteFontMask& mask,
                     int16_t drawMode) {
  SteFontMask used = mask;
  const SteFontRecord copy = fontToApply(document, font, used, false);
  applyWithFont(document, range, SteStyleRecord{}, SteStyleMask{}, copy, drawMode);
}

// Applies the caller's style fields and the font in one style change.
void ste_SetStyleFontInfo(SteDocument& document, const SteRange* range, const SteStyleRecord& style,
                          const SteStyleMask& styleMask, const SteFontRecord& font, const SteFontMask& fontMask,
                          int16_t drawMode) {
  SteFontMask used = fontMask;
  const SteFontRecord copy = fontToApply(document, font, used, true);
  applyWithFont(document, range, style, styleMask, copy, drawMode);
}

}  // namespace ruvi
