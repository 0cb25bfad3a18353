// Stored text names its fonts by number. Each cast of a movie has a map from those numbers to the fonts that serve
// here.
#pragma once

#include <optional>

#include "graphics/fonts/text_style.h"
#include "movie/fonts/subst_map.h"
#include "platform/base/byte_reader.h"
#include "platform/base/byte_writer.h"

namespace ruvi {

struct FontMapEntry : FontSubstitute {
  int16_t number = 0;
  bool native = false;  // it was stored for this platform
  bool added = false;   // it is not in the cast's font list yet
};

struct FontMap {
  std::vector<FontMapEntry> entries;
  // The map that the movie reads stored fonts through, and the platform that fonts added here are read back as: a
  // font added takes the sizes that reading it back will change.
  std::shared_ptr<const FontSubstMap> substitutions;
  std::string storedPlatform;
};

struct StoredStyleRun {
  static constexpr size_t kSize = 20;

  int32_t start = 0;
  int16_t lineHeight = 0;
  int16_t ascent = 0;
  int16_t font = 0;
  uint8_t face = 0;
  int16_t size = 0;
  uint16_t red = 0;
  uint16_t green = 0;
  uint16_t blue = 0;
};

StoredStyleRun readStyleRun(ByteReader& in);
void fld_WriteStyleRun(ByteWriter& out, const StoredStyleRun& run);

// A number that the map lacks gives the default font, with no sizes and no character table.
const FontSubstitute& font_NameOfNumber(const FontMap& map, int16_t number);
// Among the native entries.
const FontMapEntry* font_FindByName(const FontMap& map, std::string_view name);
// Finds the name or adds it. Null when every number is taken.
const FontMapEntry* font_AddName(FontMap& map, std::string_view name);
// For modules: as font_AddName, but 1 for an empty map. The characters go through the font's table.
std::optional<int16_t> font_NumberOfName(FontMap& map, std::string_view name, std::span<char> chars = {});

// The characters go through the font's table.
TextStyle font_StyleFromRecord(const FontMap& map, const StoredStyleRun& run, std::span<char> chars = {});
// Adds the font when the map lacks it. The start is left to the caller.
std::optional<StoredStyleRun> font_StyleToRecord(FontMap& map, const TextStyle& style);
// For the text of movies from before UTF-8.
std::string font_MapCharsToUtf8(const FontMap& map, int16_t number, std::string chars);

}  // namespace ruvi
