/*
 * Keeps the document's named styles, each tying a name to one style definition and one paragraph
 * definition held in the document's own tables. A definition carries a positive id, and the
 * records derived from it carry the same id negated, so counting, lookup and re-deriving all turn
 * on that sign. Adding a name creates the definitions first and then binds the entry to them;
 * applying it copies the definitions and hands them to the general style and paragraph setters.
 * Adding and removing are repeated in the linked document when there is one. The tables can grow
 * during many of these calls, so records are copied or looked up again rather than held by
 * pointer.
 */
#include "styledtext/styles/named_styles.h"

#include <algorithm>

#include "styledtext/blocks/block_table.h"
#include "styledtext/document/document.h"
#include "styledtext/engine/globals.h"
#include "styledtext/layout/invalidation.h"
#include "styledtext/runs/run_lookup.h"
#include "styledtext/runs/table_entries.h"
#include "styledtext/styles/paragraph_format.h"
#include "styledtext/styles/style_info.h"
#include "styledtext/subrefs/sub_ref.h"
#include "styledtext/view/layout_bridge.h"

namespace ruvi {
namespace {

namespace sf = style_field;
namespace pf = paragraph_field;

// Entries are addressed from 1, so 0 can mean "none"; with three entries, 1 to 3 pass while 0 and
// 4 fail. Code that passes this test reads element index - 1.
bool validIndex(const SteDocument& document, int64_t index) {
  return index >= 1 && index <= static_cast<int64_t>(document.namedStyles.size());
}

// Prefers a record flagged as a definition and falls back on the general lookup by id when none
// is. Zero and negative ids give null, so the negated id of a derived record has to be made
// positive first. The pointer goes into the style table and lasts only until that table grows.
SteStyleRecord* styleDefinition(SteDocument& document, int64_t id) {
  if (id <= 0) return nullptr;
  for (SteStyleRecord& style : document.styleTable)
    if (style.styleId == id && style.isDefinition()) return &style;
  return ste_FindStyleById(document, id, nullptr);
}

// Applies with the named-style flag set for the call.
struct ApplyingNamedStyle {
  // The flags are saved before the bit is set, so nested use leaves the bit on until the outermost
  // object goes away.
  explicit ApplyingNamedStyle(SteDocument& document) : document(document), was(document.stateFlags) {
    document.stateFlags |= kStateApplyingNamedStyle;
  }
  ~ApplyingNamedStyle() {
    // Only this one bit goes back to its saved value; other flags changed while the style was
    // being applied keep their new state.
    document.stateFlags = (document.stateFlags & ~kStateApplyingNamedStyle) | (was & kStateApplyingNamedStyle);
  }
  SteDocument& document;
  uint64_t was;
};

}  // namespace

// The new id is one above the largest in use, so with definitions 1 and 4 the next is 5. When a
// font is given, its index replaces whatever font index came in with the style.
int64_t ste_AddStyleDefinition(SteDocument& document, const SteStyleRecord& style, const SteFontRecord* font) {
  int64_t largest = 0;
  ste_CountStyleDefinitions(document, &largest);
  SteStyleRecord definition = style;
  definition.styleId = largest + 1;
  definition.bookkeeping |= kBookkeepingDefinition;
  if (font) definition.fontIndex = static_cast<int16_t>(ste_FindOrAddFont(document, *font));
  ste_AddStyle(document, nullptr, 8, definition);
  ++document.changeCount;
  return definition.styleId;
}

// Appends straight to the paragraph table, which can move it: pointers and references into the
// table from before this call must not be used afterwards.
int64_t ste_AddParagraphDefinition(SteDocument& document, const SteParagraphRecord& paragraph) {
  int64_t largest = 0;
  ste_CountParagraphDefinitions(document, &largest);
  SteParagraphRecord definition = paragraph;
  definition.paraValue1 = largest + 1;
  definition.paraValue8 |= kParagraphDefinition;
  // A definition is a record of its own even when a plain format with the same fields exists.
  SteParagraphRecord& entry = document.paragraphTable.emplace_back(definition);
  // The named entry that will refer to the definition counts as its one use. Of the incoming
  // paraValue8 only the bits in 0xF000 and the definition flag survive.
  entry.useCount = 1;
  entry.paraValue8 &= 0xF000 | kParagraphDefinition;
  ++document.changeCount;
  return definition.paraValue1;
}

// Only positive ids count: records with ids 3, -3, 0 and 5 give a count of 2 and a largest of 5.
// With no definitions both are 0, which makes the first new id 1.
int64_t ste_CountStyleDefinitions(const SteDocument& document, int64_t* largest) {
  int64_t count = 0, most = 0;
  for (const SteStyleRecord& style : document.styleTable)
    if (style.styleId > 0) {
      ++count;
      most = std::max(most, style.styleId);
    }
  if (largest) *largest = most;
  return count;
}

int64_t ste_CountParagraphDefinitions(const SteDocument& document, int64_t* largest) {
  int64_t count = 0, most = 0;
  for (const SteParagraphRecord& format : document.paragraphTable)
    if (format.paraValue1 > 0) {
      ++count;
      most = std::max(most, format.paraValue1);
    }
  if (largest) *largest = most;
  return count;
}

// Matches the positive id exactly, so formats derived from the definition, which hold it negated,
// are passed over.
SteParagraphRecord* ste_FindParagraphDefinition(SteDocument& document, int64_t id) {
  if (id <= 0) return nullptr;
  for (SteParagraphRecord& format : document.paragraphTable)
    if (format.paraValue1 == id) return &format;
  return nullptr;
}

// Binds the name to fresh definitions and returns its index from 1. A name already present keeps
// its index and is rebound; a part passed as null leaves that half of the entry as it was.
int64_t ste_AddNamedStyle(SteDocument& document, std::string_view name, const SteStyleRecord* style,
                          const SteFontRecord* font, const SteParagraphRecord* paragraph) {
  const int64_t a = style ? ste_AddStyleDefinition(document, *style, font) : 0;
  const int64_t b = paragraph ? ste_AddParagraphDefinition(document, *paragraph) : 0;
  SteNamedStyle probe;
  probe.setName(name);
  // The lookup uses the name as the probe stored it, so it is compared in the same form as the
  // names in the list. The view points into the probe, which outlives its last use below.
  const std::string_view key = probe.nameText();
  int64_t index = ste_FindNamedStyle(document, &key);
  if (index == 0) {
    document.namedStyles.push_back(probe);
    index = static_cast<int64_t>(document.namedStyles.size());
  } else {
    const SteNamedStyle& entry = document.namedStyles[index - 1];
    // The definition being replaced loses the use this entry held. It stays in the table, because
    // derived records may still carry its id.
    if (a && entry.styleId)
      if (SteStyleRecord* old = styleDefinition(document, entry.styleId)) --old->useCount;
    if (b && entry.paragraphId)
      if (SteParagraphRecord* old = ste_FindParagraphDefinition(document, entry.paragraphId)) --old->useCount;
  }
  SteNamedStyle& entry = document.namedStyles[index - 1];
  if (a) {
    entry.styleId = static_cast<int16_t>(a);
    // The back link lets a run's style lead to its named entry; ste_FindNamedStyle reads it, and
    // ste_RemoveNamedStyle has to renumber it.
    if (SteStyleRecord* definition = styleDefinition(document, a)) definition->namedStyleIndex = index;
  }
  if (b) {
    entry.paragraphId = static_cast<int16_t>(b);
    if (SteParagraphRecord* definition = ste_FindParagraphDefinition(document, b)) definition->tableTag = index;
  }
  if (document.linkedDocument) ste_AddNamedStyle(*document.linkedDocument, key, style, font, paragraph);
  return index;
}

// Returns 0 when nothing matches. Without a name, the character style over the selection is asked
// first and the paragraph format second; a mask bit that is not set means the runs disagree, so
// that source is not used.
int64_t ste_FindNamedStyle(SteDocument& document, const std::string_view* name) {
  if (name) {
    for (size_t i = 0; i < document.namedStyles.size(); ++i)
      if (document.namedStyles[i].nameText() == *name) return static_cast<int64_t>(i) + 1;
    return 0;
  }
  SteStyleRecord style;
  SteStyleMask mask;
  ste_GetStyleInfo(document, nullptr, 0, style, mask);
  if (mask.has(sf::namedStyleIndex) && style.namedStyleIndex != 0) return style.namedStyleIndex;
  SteParagraphRecord format;
  SteParagraphMask paragraphMask;
  ste_GetParagraphFormat(document, nullptr, false, format, paragraphMask);
  return paragraphMask.has(pf::tableTag) ? format.tableTag : 0;
}

bool ste_GetNamedStyleName(const SteDocument& document, int64_t index, SteNamedStyle* entry) {
  if (!validIndex(document, index)) return false;
  if (entry) *entry = document.namedStyles[index - 1];
  return true;
}

int64_t ste_GetNamedStyleCount(const SteDocument& document) {
  return static_cast<int64_t>(document.namedStyles.size());
}

void ste_GetNamedStyle(SteDocument& document, int64_t index, SteStyleRecord* style, SteFontRecord* font,
                       SteParagraphRecord* paragraph) {
  const SteGlobals& globals = *document.globals;
  // Each part falls back by itself, so an entry with only a paragraph definition still gives the
  // default style. For the font there are two fallbacks: the global default when the entry exists
  // without a style definition, and the first font of the document's table when the index names no
  // entry.
  const SteNamedStyle* entry = validIndex(document, index) ? &document.namedStyles[index - 1] : nullptr;
  const SteStyleRecord* definition = entry ? styleDefinition(document, entry->styleId) : nullptr;
  if (style) *style = definition ? *definition : globals.defaultStyle;
  if (font) {
    if (definition)
      *font = ste_FontOfStyle(document, *definition);
    else if (entry)
      *font = globals.defaultFont;
    else
      *font = document.fontTable.front();
  }
  if (paragraph) {
    const SteParagraphRecord* format = entry ? ste_FindParagraphDefinition(document, entry->paragraphId) : nullptr;
    *paragraph = format ? *format : globals.defaultParagraph;
  }
}

// Drops the name only: definitions and derived records stay in their tables, and the text keeps
// its look.
void ste_RemoveNamedStyle(SteDocument& document, int64_t index) {
  if (!validIndex(document, index)) return;
  if (document.linkedDocument) {
    // The linked document is searched by name because its numbering may differ. This has to come
    // before the erase, since the view points into the entry being removed.
    const std::string_view name = document.namedStyles[index - 1].nameText();
    const int64_t there = ste_FindNamedStyle(*document.linkedDocument, &name);
    if (there) ste_RemoveNamedStyle(*document.linkedDocument, there);
  }
  document.namedStyles.erase(document.namedStyles.begin() + (index - 1));
  if (document.defaultNamedStyle > index - 1) --document.defaultNamedStyle;
  // Keeps the back links in step with the shortened list. Removing entry 2 leaves 1 as it is,
  // turns 2 into 0 (no named style) and turns 3 into 2.
  const auto renumber = [&](int64_t& value) {
    if (value > index)
      --value;
    else if (value == index)
      value = 0;
  };
  for (SteStyleRecord& style : document.styleTable) renumber(style.namedStyleIndex);
  for (SteParagraphRecord& format : document.paragraphTable) renumber(format.tableTag);
}

bool ste_ApplyNamedStyle(SteDocument& document, const SteRange* range, std::string_view name, int16_t drawMode) {
  const int64_t index = ste_FindNamedStyle(document, &name);
  if (index == 0) return false;
  ste_ApplyNamedStyleIndex(document, range, index, drawMode);
  return true;
}

void ste_ApplyNamedStyleIndex(SteDocument& document, const SteRange* range, int64_t index, int16_t drawMode) {
  if (!validIndex(document, index)) return;
  // The entry and both definitions are copied because the setters add records to the tables, which
  // could move what a reference points to.
  const SteNamedStyle entry = document.namedStyles[index - 1];
  const ApplyingNamedStyle applying(document);
  if (entry.styleId)
    if (const SteStyleRecord* definition = styleDefinition(document, entry.styleId)) {
      const SteStyleRecord copy = *definition;
      // When a paragraph part follows, this step is given draw mode 0, so the caller's mode is
      // used once, by the last setter.
      ste_ApplyStyleInfo(document, range, copy, SteStyleMask::all(), entry.paragraphId ? 0 : drawMode, false);
    }
  if (entry.paragraphId)
    if (const SteParagraphRecord* definition = ste_FindParagraphDefinition(document, entry.paragraphId)) {
      const SteParagraphRecord copy = *definition;
      ste_SetParagraphFormat(document, range, copy, SteParagraphMask::all(), drawMode);
    }
}

// Replaces a definition and carries the change into the styles derived from it, then lays out and
// redraws the text that uses them. An id without a definition changes nothing.
void ste_ChangeNamedStyle(SteDocument& document, int64_t styleId, const SteStyleRecord& style,
                          const SteFontRecord* font, int16_t drawMode) {
  SteStyleRecord* found = styleDefinition(document, styleId);
  if (!found) return;
  // Sub-references are left for the duration of the change; both ways out below restore the path.
  const SteSubRefPath path = ste_LeaveAllSubRefs(document, true);
  // The former values are needed further down to tell inherited fields of a derived style from
  // local changes.
  const SteStyleRecord old = *found;
  SteStyleRecord& definition = *found;
  const int64_t bookkeeping = definition.bookkeeping, uses = definition.useCount;
  const int64_t namedIndex = definition.namedStyleIndex;
  definition = style;
  definition.styleId = styleId;
  // Id, bookkeeping and use count belong to the table entry and not to the look, so they survive
  // the assignment. The named index is replaced only if the caller supplies one.
  definition.bookkeeping = bookkeeping;
  definition.useCount = uses;
  if (!style.namedStyleIndex) definition.namedStyleIndex = namedIndex;
  if (font) definition.fontIndex = static_cast<int16_t>(ste_FindOrAddFont(document, *font));
  if (definition.hooks && definition.hooks->init)
    definition.hooks->init(document, definition, ste_FontOfStyle(document, definition));
  const SteStyleRecord current = definition;  // the table may move below

  for (size_t i = 0; i < document.styleTable.size(); ++i) {
    SteStyleRecord& derived = document.styleTable[i];
    if (derived.styleId != -styleId || derived.isEmbedded()) continue;
    const int64_t hadSmallCaps = derived.attributes[kAttrSmallCaps] ? derived.smallCapsStyle + 1 : 0;
    // Starting from a full mask, the comparison leaves just the fields in which the derived style
    // still equals the old definition. Those take the new value: if a field goes from 12 to 14 in
    // the definition, a derived 12 becomes 14 while a local 10 stays 10.
    SteStyleMask mask = SteStyleMask::all();
    ste_CompareFields(derived, old, mask, SteMaskMode::And);
    // The derived style must keep its negated id, or it would turn into a second definition.
    mask.clear(sf::styleId);
    const int64_t companion = derived.smallCapsStyle;
    ste_CopyMasked(derived, current, mask);
    if (derived.hooks && derived.hooks->init)
      derived.hooks->init(document, derived, ste_FontOfStyle(document, current));
    // The companion belongs to the former look. If the copy or the init hook changed the
    // reference, the use of the old companion is released and a new one is built and counted.
    if (hadSmallCaps && derived.smallCapsStyle != companion && derived.smallCapsStyle != -1) {
      if (companion >= 0 && static_cast<size_t>(companion) < document.styleTable.size())
        ste_AdjustStyleUse(document, static_cast<uint16_t>(companion), -1);
      // Adding a companion can grow the style table, so the work is done on a copy and the entry
      // is reached again by its position instead of through the reference.
      SteStyleRecord copy = document.styleTable[i];
      ste_AddSmallCapsCompanion(document, copy);
      document.styleTable[i].smallCapsStyle = copy.smallCapsStyle;
      if (copy.smallCapsStyle >= 0) ste_AdjustStyleUse(document, static_cast<uint16_t>(copy.smallCapsStyle), 1);
    }
  }
  ++document.changeCount;

  // Collects one span from the first to the last run using the definition or a style derived from
  // it. Runs at 0 to 5 and 20 to 30 give 0 to 30, including the text between. The last run only
  // marks where the one before it ends.
  int64_t low = -1, high = -1;
  const auto& runs = document.styleRuns;
  for (size_t i = 0; i + 1 < runs.size(); ++i) {
    const int64_t id = document.styleTable[runs[i].runIndex].styleId;
    if (id != styleId && id != -styleId) continue;
    low = low < 0 ? runs[i].start() : std::min(low, runs[i].start());
    high = std::max(high, std::min(runs[i + 1].start(), document.textLength));
  }
  // No text uses the style, so there is nothing to lay out or redraw, but the path still has to be
  // restored.
  if (low < 0 || high <= low) {
    ste_RestoreSubRefPath(document, path);
    return;
  }
  ste_InvalidateRange(document, low, high);
  ste_RelayoutSubRefs(document, low, high);
  ste_RestoreSubRefPath(document, path);
  if (drawMode != 0) ste_ViewRedraw(document, 1, false);
}

// Finds the first entry whose style or paragraph id is shared by the whole range. Runs hold
// derived ids, so -4 is made positive to match entry id 4. The name is emptied first and stays
// empty when the result is false.
bool ste_GetNamedStyleAtRange(SteDocument& document, const SteRange* range, std::string& name) {
  name.clear();
  SteStyleRecord style;
  SteStyleMask mask;
  ste_GetStyleInfo(document, range, 0, style, mask);
  const int64_t a = mask.has(sf::styleId) ? ste_Abs(style.styleId) : 0;
  SteParagraphRecord format;
  SteParagraphMask paragraphMask;
  ste_GetParagraphFormat(document, range, false, format, paragraphMask);
  const int64_t b = paragraphMask.has(pf::paraValue1) ? ste_Abs(format.paraValue1) : 0;
  if (a <= 0 && b <= 0) return false;
  for (const SteNamedStyle& entry : document.namedStyles)
    if ((a && entry.styleId == a) || (b && entry.paragraphId == b)) {
      name = std::string(entry.nameText());
      return true;
    }
  return false;
}

// Returns the id of the first definition that equals the given style in all fields but the ones
// cleared here, or 0. The id is among those, since it differs for each definition. A null style
// gives the first definition there is.
int64_t ste_FindStyleDefinition(SteDocument& document, const SteStyleRecord* style) {
  SteStyleMask mask = SteStyleMask::all();
  if (style)
    for (const size_t field : {sf::styleId, sf::auxWord2, sf::auxWord3, sf::auxWord4, sf::faceBits, sf::auxValue1,
                               sf::auxValue13, sf::auxValue14, sf::auxValue15})
      mask.clear(field);
  for (const SteStyleRecord& entry : document.styleTable) {
    if (entry.styleId <= 0) continue;
    if (!style) return entry.styleId;
    SteStyleMask same;
    ste_CompareFields(entry, *style, same, SteMaskMode::Or);
    bool equal = true;
    for (size_t field = 0; field < sf::count && equal; ++field)
      if (mask.has(field) && !same.has(field)) equal = false;
    if (equal) return entry.styleId;
  }
  return 0;
}

// Gives paragraphs the paragraph half of the named style found on their first character. It first
// walks the text and collects, then applies, so that the formats are not altered while they are
// being read.
void ste_ApplyNamedParagraphs(SteDocument& document, int64_t progressA, int64_t progressB) {
  struct Pending {
    int64_t start;
    int64_t index;
    int64_t paragraphId;
  };
  std::vector<Pending> pending;
  int64_t made = 0;
  for (int64_t start = 0;;) {
    if (document.hooks.ProgressHook) document.hooks.ProgressHook(document, kProgressImport, progressA, progressB);
    const int64_t d = ste_StyleAtOffset(document, start).namedStyleIndex;
    if (validIndex(document, d)) {
      const SteParagraphRecord& format = ste_ParagraphFormatAtOffset(document, start);
      SteNamedStyle& entry = document.namedStyles[d - 1];
      // Paragraphs already tied to both the entry and its definition are skipped.
      if (!(format.tableTag == d && ste_Abs(format.paraValue1) == entry.paragraphId && entry.paragraphId)) {
        if (!entry.paragraphId) {
          // One default definition is made on first need and shared by all entries that lack one.
          // Adding it can move the paragraph table, so `format` is not read after this point.
          if (!made) made = ste_AddParagraphDefinition(document, document.globals->defaultParagraph);
          entry.paragraphId = static_cast<int16_t>(made);
        }
        pending.push_back({start, d, entry.paragraphId});
      }
    }
    const int64_t next = ste_NextParagraphStart(document, start);
    // Stopping when the position does not advance keeps the walk from looping forever.
    if (next <= start || next >= document.textLength) break;
    start = next;
  }
  SteParagraphMask mask;
  mask.set(pf::tableTag);
  mask.set(pf::paraValue1);
  for (const Pending& p : pending) {
    SteParagraphRecord format;
    format.tableTag = p.index;
    // The negated id marks the format as derived from the definition. Only the two masked fields
    // are applied, so the paragraph's other settings stay as they were.
    format.paraValue1 = -p.paragraphId;
    const SteRange at{p.start, p.start};
    ste_SetParagraphFormat(document, &at, format, mask, 0);
  }
}

}  // namespace ruvi
