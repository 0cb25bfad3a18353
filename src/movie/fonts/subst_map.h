// Font substitution: which font and size stand in here for those of another platform, and how the upper half of that
// platform's character set maps onto ours. A movie's own map is searched before the built-in one, whose text
// (resources/font_map.txt) shows the format.
#pragma once

#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ruvi {

struct MovieRecord;

inline constexpr std::string_view kMacPlatform = "Mac";
inline constexpr std::string_view kWinPlatform = "Win";

struct SizePair {
  int32_t from = 0;
  int32_t to = 0;
};

struct FontSubstEntry {
  std::string fromPlatform;
  std::string fromFont;
  std::string toFont;
  std::vector<SizePair> sizes;
  bool mapChars = true;
};

struct CharMapTable {
  static constexpr int kFirst = 128;
  static constexpr int kLast = 255;

  std::string fromPlatform;
  std::string toPlatform;
  std::array<uint8_t, kLast - kFirst + 1> map{};
};

struct FontSubstMap {
  std::vector<FontSubstEntry> entries;  // only those that apply on this platform
  std::vector<std::shared_ptr<CharMapTable>> tables;
  std::string text;  // UTF-8 with carriage returns
};

// The text may be in any encoding. Lines that cannot be understood are left out.
FontSubstMap font_ParseSubstMap(std::string text);
// Takes effect for casts that are loaded later.
void font_SetSubstMapText(MovieRecord& movie, std::string text);

struct FontSubstitute {
  std::string name;
  std::vector<SizePair> sizes;
  std::shared_ptr<const CharMapTable> charTable;

  int32_t mapSize(int32_t size) const;
  // The size that `mapSize` makes `size` of, where a pair makes it, so that a size is stored as it was read.
  int32_t unmapSize(int32_t size) const;
};

// `movieMap` may be null here and below.
FontSubstitute font_Substitute(const FontSubstMap* movieMap, std::string_view platform, std::string_view name);
std::shared_ptr<CharMapTable> font_FindCharTable(const FontSubstMap& map, std::string_view from, std::string_view to);

void font_ApplyCharTable(const CharMapTable& table, std::span<char> text);
void font_ApplyWideCharTable(const CharMapTable& table, std::span<char16_t> text);
// Those from another platform answer whether there is a table.
bool font_MapCharsFromMac(const FontSubstMap* movieMap, std::span<char> text);
void font_MapCharsToMac(const FontSubstMap* movieMap, std::span<char> text);
bool font_MapWideCharsFromMac(const FontSubstMap* movieMap, std::span<char16_t> text);
void font_MapWideCharsToMac(const FontSubstMap* movieMap, std::span<char16_t> text);
bool font_MapWideCharsFromWin(const FontSubstMap* movieMap, std::span<char16_t> text);
void font_MapWideCharsToWin(const FontSubstMap* movieMap, std::span<char16_t> text);

}  // namespace ruvi
