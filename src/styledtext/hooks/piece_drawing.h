// What the engine's default text hooks ask of the text member for a piece of text: its measured positions, its
// drawing and whether decorations are wanted. The view lays out and paints lines itself, so a piece measures as
// zero widths and draws nothing here.
#pragma once

#include <cstdint>

namespace ruvi {

struct SteDocument;
struct SteFontRecord;
struct SteStyleWalker;

// count + 1 cumulative positions from 0.
void tmb_MeasurePiece(SteDocument& document, const SteFontRecord& font, const char* text, int64_t count,
                      int64_t addedSpacing, int64_t* positions);
void tmb_DrawPiece(const char* text, int64_t count, int64_t addedSpacing, SteDocument& document, SteStyleWalker& walker,
                   int64_t baseline, int64_t left, int64_t offset);
bool tmb_WantsDecorations(SteDocument& document);
// After a font record was normalised: a family number below 1024 keeps no platform font.
void tmb_FontNormalized(SteDocument& document, SteFontRecord& font);

}  // namespace ruvi
