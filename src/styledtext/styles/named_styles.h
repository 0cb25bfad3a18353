// Named styles: a name bound to a character-style definition and a paragraph-format definition in the document's
// own tables. Applying one gives runs styles derived from the definitions; changing a definition re-derives them,
// keeping what was changed locally. Entries are addressed from 1.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "styledtext/records/font_record.h"
#include "styledtext/records/named_style.h"
#include "styledtext/records/paragraph_record.h"
#include "styledtext/records/style_record.h"
#include "styledtext/runs/run.h"

namespace ruvi {

struct SteDocument;

int64_t ste_AddNamedStyle(SteDocument& document, std::string_view name, const SteStyleRecord* style,
                          const SteFontRecord* font, const SteParagraphRecord* paragraph);
// A null name: the named style in force over the selection.
int64_t ste_FindNamedStyle(SteDocument& document, const std::string_view* name);
bool ste_GetNamedStyleName(const SteDocument& document, int64_t index, SteNamedStyle* entry);
int64_t ste_GetNamedStyleCount(const SteDocument& document);
// An index that names no entry gives the engine's defaults.
void ste_GetNamedStyle(SteDocument& document, int64_t index, SteStyleRecord* style, SteFontRecord* font,
                       SteParagraphRecord* paragraph);
void ste_RemoveNamedStyle(SteDocument& document, int64_t index);
bool ste_ApplyNamedStyle(SteDocument& document, const SteRange* range, std::string_view name, int16_t drawMode);
void ste_ApplyNamedStyleIndex(SteDocument& document, const SteRange* range, int64_t index, int16_t drawMode);
void ste_ChangeNamedStyle(SteDocument& document, int64_t styleId, const SteStyleRecord& style,
                          const SteFontRecord* font, int16_t drawMode);
bool ste_GetNamedStyleAtRange(SteDocument& document, const SteRange* range, std::string& name);
int64_t ste_AddStyleDefinition(SteDocument& document, const SteStyleRecord& style, const SteFontRecord* font);
int64_t ste_AddParagraphDefinition(SteDocument& document, const SteParagraphRecord& paragraph);
int64_t ste_FindStyleDefinition(SteDocument& document, const SteStyleRecord* style);
int64_t ste_CountStyleDefinitions(const SteDocument& document, int64_t* largest);
int64_t ste_CountParagraphDefinitions(const SteDocument& document, int64_t* largest);
SteParagraphRecord* ste_FindParagraphDefinition(SteDocument& document, int64_t id);
void ste_ApplyNamedParagraphs(SteDocument& document, int64_t progressA, int64_t progressB);

}  // namespace ruvi
