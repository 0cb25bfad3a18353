// Arbitrary bytes read as each stored form of field text, then laid out and asked about; and as a font substitution
// map.
#include "graphics/fields/field_geometry.h"
#include "movie/media/field_chunk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ruvi;
  const ByteSpan bytes(data, size);
  font_ParseSubstMap(std::string(asText(bytes)));
  for (const Ref<FieldText>& text : {fld_ParseTextChunk(bytes, {.width = 40}, {}, size % 2), readNativeText(bytes)}) {
    if (!text) continue;
    const int32_t middle = text->length() / 2;
    fld_HighlightRects(*text, middle / 2, middle, true);
    fld_DeleteText(*text, middle, 2);
    fld_NearestOffsetAtPoint(*text, fld_PointOfOffset(*text, middle).value_or(GfxPoint{}));
    fld_WordBounds(*text, middle);
  }
  return 0;
}
