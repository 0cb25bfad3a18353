// The engine's default style hooks for a record's life: recomputing derived fields, producing the style used
// for measuring and drawing, fixing up the insertion style, and converting text to and from 16-bit units.
#pragma once

#include <cstdint>

namespace ruvi {

struct SteDocument;
struct SteFontRecord;
struct SteStyleRecord;

void ste_DefaultStyleInit(SteDocument& document, SteStyleRecord& style, const SteFontRecord& font);
void ste_DefaultEffectiveStyle(SteDocument& document, const SteStyleRecord& style, const SteFontRecord& font,
                               SteStyleRecord* destination, int64_t tag, int flag);
bool ste_DefaultInsertionFixup(SteDocument& document, SteStyleRecord& style, int64_t offset);
// Text with a byte-order mark and an even length is copied as units; other text is UTF-8, written as UTF-16.
int64_t ste_DefaultToUnits(const char* text, uint16_t* destination, const SteFontRecord& font, int64_t byteCount);
// UTF-8 of the units, surrogate pairs joined; with no destination only the byte count.
int64_t ste_DefaultFromUnits(const uint16_t* units, char* destination, const SteFontRecord& font, int64_t unitCount);

}  // namespace ruvi
