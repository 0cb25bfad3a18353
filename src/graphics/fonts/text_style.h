// The look of a run of field text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "graphics/color/color_record.h"

namespace ruvi {

struct FontRecord;

// Stands for the platform's default font in styles, font maps and substitutions.
inline constexpr std::string_view kDefaultFontName = "_DEFAULT_";
inline constexpr int32_t kDefaultFontSize = 12;
inline constexpr size_t kMaxFontNameLength = 63;

// The first three show; the others are carried, compared and stored.
enum FaceBits : uint32_t {
  kFaceBold = 0x1,
  kFaceItalic = 0x2,
  kFaceUnderline = 0x4,
  kFaceOutline = 0x8,
  kFaceShadow = 0x10,
  kFaceBoxed = 0x20,
  kFaceExtend = 0x40,
  kFaceCondense = 0x80,
  kFaceMarked = 0x100,  // still being composed
};

struct TextStyle {
  std::string fontName{kDefaultFontName};
  int32_t size = kDefaultFontSize;
  int32_t lineHeight = 0;  // as stored with the text, as is the next
  int32_t ascent = 0;
  ColorRecord color = kBlackColor;  // always RGB
  uint32_t face = 0;

  // Filled by font_ResolveStyle.
  std::string platformFontName;
  const FontRecord* font = nullptr;

  // Of an entry in a text's style table.
  int32_t id = 0;
  int32_t useCount = 0;
};

}  // namespace ruvi
