/*
 * Maps byte offsets to runs and on to the table records those runs name, and finds or adds the
 * entries that styles and runs refer to by index. Both run kinds share one search over a run list,
 * and the index a run carries is bounded before its table is read. The find-or-add functions work
 * on a copy of the given record and let the document's hooks adjust it before comparing, so what
 * is compared is also what is stored. Setting the insertion style chains them: the font comes
 * first, because its index is part of the style then looked up.
 */
#include "styledtext/runs/run_lookup.h"

#include <algorithm>
#include <cstring>

#include "styledtext/document/document.h"
#include "styledtext/engine/globals.h"
#include "styledtext/runs/table_entries.h"

namespace ruvi {

size_t ste_FindRunAtOffset(const SteRunList& runs, int64_t offset) {
  // The size test keeps runs[1] below in range. Offset 0 needs its own answer: with starts 0, 0, 5
  // the search gives 2, which would name run 1.
  if (runs.size() < 2 || offset == 0) return 0;
  // The last of the runs that start at or before the offset, or run 0 when run 1 starts after it.
  const size_t after = runs.upperBound(offset);
  // With starts 0, 4, 11, offset 6 gives 2 and so run 1; offset 12 gives 3 and so run 2, the
  // closing run, which is not held back here.
  if (after >= 2) return after - 1;
  return offset < runs[1].start() ? 0 : 1;
}

size_t ste_StyleRunAt(const SteDocument& document, int64_t offset) {
  return ste_FindRunAtOffset(document.styleRuns, offset);
}

size_t ste_ParagraphRunAt(const SteDocument& document, int64_t offset) {
  return ste_FindRunAtOffset(document.paragraphRuns, offset);
}

// A run names an entry of its table; one that names none (the tables are never empty) reads as the first.
SteStyleRecord& ste_StyleAtOffset(SteDocument& document, int64_t offset) {
  // Needs at least one run. The returned reference points into styleTable, so adding a style may
  // leave it dangling.
  const uint16_t index = document.styleRuns[ste_StyleRunAt(document, offset)].runIndex;
  return document.styleTable[index < document.styleTable.size() ? index : 0];
}

SteParagraphRecord& ste_ParagraphFormatAtOffset(SteDocument& document, int64_t offset) {
  const uint16_t index = document.paragraphRuns[ste_ParagraphRunAt(document, offset)].runIndex;
  return document.paragraphTable[index < document.paragraphTable.size() ? index : 0];
}

SteStyleRecord* ste_FindStyleById(SteDocument& document, int64_t id, int64_t* index) {
  if (id == 0) return nullptr;
  for (size_t i = 0; i < document.styleTable.size(); ++i) {
    if (document.styleTable[i].styleId != id) continue;
    // Written only on a match: after a miss the caller's value is unchanged.
    if (index) *index = static_cast<int64_t>(i);
    return &document.styleTable[i];
  }
  return nullptr;
}

void ste_FillStyle(SteStyleRecord& style, uint8_t byte) {
  // Repeats the byte in both halves of the word: 0x01 gives 0x0101 (257), and 0xFF gives 0xFFFF,
  // which is -1 as a signed word.
  const int16_t word = static_cast<int16_t>(byte * 0x101);
  const int64_t value = static_cast<int64_t>(0x0101010101010101ULL * byte);
  style.fontIndex = word;
  style.attributes.fill(word);
  for (int16_t* w : {&style.charUnitStep, &style.auxWord1, &style.auxWord2, &style.auxWord3, &style.auxWord4,
                     &style.auxWord5, &style.auxWord6, &style.auxWord7, &style.auxWord8, &style.auxWord9}) {
    *w = word;
  }
  // Colour channels are unsigned, so the word that is -1 elsewhere is 65535 here.
  const auto channel = static_cast<uint16_t>(word);
  style.textColor = style.backColor = {channel, channel, channel, channel};
  style.classFlags = style.faceBits = static_cast<uint64_t>(value);
  for (int64_t* v :
       {&style.styleId,      &style.namedStyleIndex, &style.smallCapsStyle, &style.auxValue1,  &style.auxValue2,
        &style.pointSize,    &style.auxValue3,       &style.auxValue4,      &style.auxValue5,  &style.auxValue6,
        &style.auxValue7,    &style.charSpacing,     &style.auxValue8,      &style.auxValue9,  &style.auxValue10,
        &style.auxValue11,   &style.auxValue12,      &style.auxValue13,     &style.auxValue14, &style.auxValue15,
        &style.embedHandler, &style.embedData,       &style.embedWord1,     &style.embedWord2, &style.auxValue16,
        &style.spare1,       &style.spare2}) {
    *v = value;
  }
}

const SteFontRecord& ste_FontOfStyle(const SteDocument& document, const SteStyleRecord& style) {
  // A negative index is raised to 0 before the cast, which would otherwise make it huge. An index
  // past the table also reads font 0, so the table must not be empty.
  const auto index = static_cast<size_t>(style.fontIndex < 0 ? 0 : style.fontIndex);
  return document.fontTable[index < document.fontTable.size() ? index : 0];
}

int64_t ste_FindOrAddFont(SteDocument& document, const SteFontRecord& given, int64_t preferred) {
  SteFontRecord font = given;
  // The hook may change the names, so it runs before they are tested and compared.
  if (document.hooks.FontInitHook) document.hooks.FontInitHook(document, font);
  if (ste_FontNameText(font.name).empty() && ste_FontNameText(font.alternateName).empty()) return -1;
  const auto sameNames = [&](const SteFontRecord& entry) {
    return ste_FontNameText(entry.name) == ste_FontNameText(font.name) &&
           ste_FontNameText(entry.alternateName) == ste_FontNameText(font.alternateName);
  };
  const auto table = static_cast<int64_t>(document.fontTable.size());
  if (preferred >= 0 && preferred < table && sameNames(document.fontTable[static_cast<size_t>(preferred)])) {
    // The entry takes over the whole given record but keeps its index, so styles that name it stay
    // valid.
    document.fontTable[static_cast<size_t>(preferred)] = font;
    return preferred;
  }
  for (size_t i = 0; i < document.fontTable.size(); ++i) {
    SteFontRecord& entry = document.fontTable[i];
    if (sameNames(entry)) {
      entry = font;
      return static_cast<int64_t>(i);
    }
  }
  document.fontTable.push_back(font);
  return static_cast<int64_t>(document.fontTable.size() - 1);
}

uint16_t ste_FindOrAddStyle(SteDocument& document, SteDocument* source, int reason, const SteStyleRecord& given) {
  SteStyleRecord style = given;
  // Filled in before the comparison, so that a style given without hooks can equal a stored one
  // that has the default hooks.
  if (!style.hooks) style.hooks = &document.globals->styleHooks;
  if (style.hooks->init) style.hooks->init(document, style, ste_FontOfStyle(document, style));
  if (const auto found = ste_FindEqualRecord(document.styleTable, style)) return static_cast<uint16_t>(*found);
  // Reached only when no equal style exists, so finding a style again adds no further companion.
  if (style.attributes[kAttrSmallCaps] != 0) ste_AddSmallCapsCompanion(document, style);
  return ste_AddStyle(document, source, reason, style);
}

void ste_SetInsertionStyleFrom(SteDocument& document, const SteStyleRecord* style, const SteFontRecord* font) {
  SteStyleRecord record;
  if (style) {
    record = *style;
  } else {
    const uint16_t current = document.insertionStyle;
    record = document.styleTable[current < document.styleTable.size() ? current : 0];
  }
  // A font without names comes back as -1, which ste_FontOfStyle reads as font 0.
  if (font) record.fontIndex = static_cast<int16_t>(ste_FindOrAddFont(document, *font));
  document.insertionStyle = ste_FindOrAddStyle(document, nullptr, kReasonFindOrAdd, record);
}

}  // namespace ruvi
