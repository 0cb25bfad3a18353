/*
 * Supplies zero widths and a measure-only draw step for the default text hooks, which call in here
 * for each piece. Drawing calls back into ste_DefaultMeasure, which in turn fills its positions
 * through the measuring function here.
 */
#include "styledtext/hooks/piece_drawing.h"

#include <vector>

#include "styledtext/document/document.h"
#include "styledtext/hooks/text_hooks.h"
#include "styledtext/runs/style_walker.h"
#include "styledtext/view/text_view.h"

namespace ruvi {

namespace {

constexpr int16_t kFamilyLimit = 1024;

}  // namespace

void tmb_MeasurePiece(SteDocument&, const SteFontRecord&, const char*, int64_t count, int64_t, int64_t* positions) {
  for (int64_t i = 0; i <= count; ++i) positions[i] = 0;
}

void tmb_DrawPiece(const char* text, int64_t count, int64_t addedSpacing, SteDocument& document, SteStyleWalker& walker,
                   int64_t, int64_t, int64_t) {
  // A negative count must stop here, since the casts below would turn it into a huge vector size.
  if (count <= 0) return;
  // The piece is only measured, as the view draws the line itself.
  std::vector<int64_t> positions(static_cast<size_t>(count) + 1, 0);
  std::vector<uint16_t> types(static_cast<size_t>(count), 0);
  ste_DefaultMeasure(document, walker, text, count, addedSpacing, positions.data(), types.data());
}

bool tmb_WantsDecorations(SteDocument& document) {
  return document.textView ? document.textView->wantsDecorations() : true;
}

void tmb_FontNormalized(SteDocument&, SteFontRecord& font) {
  // The family in use decides: 1023 clears platformWord8, 1024 leaves it. The number is signed, so
  // negative families clear it too.
  const int16_t family = (font.flags & kFontAlternateInUse) ? font.substituteFamilyNumber : font.familyNumber;
  if (family < kFamilyLimit) font.platformWord8 = 0;
}

}  // namespace ruvi
