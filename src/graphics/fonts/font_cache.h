// From a text style to its font. Each name, size and face is made once and kept until the cache stops.
//
// A style's font is used by its name when the system has that family, or one it takes for it, as a text member's
// font is; other names, and "_DEFAULT_", are drawn in the fallback font.
#pragma once

#include <functional>
#include <vector>

#include "graphics/fonts/font_record.h"
#include "graphics/fonts/text_style.h"

namespace ruvi {

// The cache starts by itself on first use. No style that was resolved may be used after it stops.
void font_StopFontCache();

// Sorted without regard to ASCII case.
const std::vector<std::string>& font_ResetNameList();
void font_EnumNames(const std::function<void(std::string_view name, int index)>& visit);
bool font_IsInstalledName(std::string_view name);

// Null when no font can be had.
const FontRecord* font_GetCached(const TextStyle& style, std::string_view name);
// Fills the style's font and platform font name.
bool font_ResolveStyle(TextStyle& style);
// The family of the font that "_DEFAULT_" is drawn in at 12 points, as the system names it; empty without fonts.
std::string font_GetDefaultFontName();
bool font_IsDefaultName(std::string_view name);

}  // namespace ruvi
