// Finding the run that holds an offset, the records in force there, and finding or adding styles and fonts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "styledtext/runs/run_list.h"

namespace ruvi {

struct SteDocument;
struct SteFontRecord;
struct SteParagraphRecord;
struct SteStyleRecord;

// The index of the run holding the offset: a run's own start belongs to it, among runs that start together the
// last one answers, and offset 0 always answers run 0.
size_t ste_FindRunAtOffset(const SteRunList& runs, int64_t offset);
size_t ste_StyleRunAt(const SteDocument& document, int64_t offset);
size_t ste_ParagraphRunAt(const SteDocument& document, int64_t offset);
SteStyleRecord& ste_StyleAtOffset(SteDocument& document, int64_t offset);
SteParagraphRecord& ste_ParagraphFormatAtOffset(SteDocument& document, int64_t offset);
// The first style whose styleId equals the id; null for id 0 or none.
SteStyleRecord* ste_FindStyleById(SteDocument& document, int64_t id, int64_t* index);
void ste_FillStyle(SteStyleRecord& style, uint8_t byte);

// The font record of a style: font index -1 means font 0.
const SteFontRecord& ste_FontOfStyle(const SteDocument& document, const SteStyleRecord& style);

// A table can hold two records of one font, as renaming a font makes them: the one at `preferred`, when it has the
// same names, is the one found, so that text copied from a document and pasted back keeps the record it had.
int64_t ste_FindOrAddFont(SteDocument& document, const SteFontRecord& font, int64_t preferred = -1);
uint16_t ste_FindOrAddStyle(SteDocument& document, SteDocument* source, int reason, const SteStyleRecord& style);
void ste_SetInsertionStyleFrom(SteDocument& document, const SteStyleRecord* style, const SteFontRecord* font);

}  // namespace ruvi
