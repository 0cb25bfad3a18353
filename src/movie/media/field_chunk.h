// The stored forms of field text.
//
// The STXT chunk, big-endian: u32 header length (12), u32 text length, u32 style length; the text; u16 run count and
// the runs (StoredStyleRun). The native form of media blobs, little-endian: u32 text length, the text, the layout (36
// bytes), then for each run u32 length and its style (176 bytes).
#pragma once

#include "graphics/fields/field_text.h"
#include "movie/fonts/font_map.h"

namespace ruvi {

// Null for malformed data. With `convert`, the text is in the character set of its fonts.
Ref<FieldText> fld_ParseTextChunk(ByteSpan chunk, const FieldLayout& layout, const FontMap& fonts, bool convert);
// Adds its fonts to the map. Nothing when the styles cannot be stored.
std::optional<Bytes> fld_WriteTextChunk(const FieldText& text, FontMap& fonts);

Ref<FieldText> readNativeText(ByteSpan data);
Bytes writeNativeText(const FieldText& text);

// The styles alone as modules exchange them, little-endian: i16 run count, 2 bytes, the runs.
std::optional<Bytes> writeTextStyles(const FieldText& text, FontMap& fonts);
Ref<FieldText> withTextStyles(const FieldText& text, ByteSpan styles, const FontMap& fonts);

}  // namespace ruvi
