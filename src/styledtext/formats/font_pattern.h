// Font-name maps of the filters. An entry is a pattern and its replacement, "pattern[replacement]"; a pattern that
// ends in '*' matches every name that begins with the text before it, any other only the name itself (byte for byte,
// case counting). A map is sorted by first character, and a search ends at the first entry that sorts above the name.
#pragma once

#include <span>
#include <string_view>

namespace ruvi {

// The offset of the replacement in `entry` (just after its '['), or 0 when `name` does not match.
size_t ste_MatchFontPattern(std::string_view name, std::string_view entry);

// The replacement of the first entry of `map` that matches `name`; empty when none does.
std::string_view ste_MapFontName(std::span<const std::string_view> map, std::string_view name);

// The export map: names of this system's fonts to the names that other systems know.
std::span<const std::string_view> ExportFontMap();
// The import map: names that other systems write to the names of this system's fonts.
std::span<const std::string_view> ImportFontMap();
// Font names to the family words of rich text.
std::span<const std::string_view> ste_RtfFamilyMap();

}  // namespace ruvi
