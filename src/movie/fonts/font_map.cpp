/*
 * Translates between text styles as they are shown and style runs as they are stored, by way of a
 * cast's FontMap. Reading looks up the stored number and takes the name, size and characters from
 * its substitute. Writing looks up the name among the native entries and, when it is not there,
 * adds an entry with a free number. Writing a style can therefore change the map: the new entry is
 * flagged as added until the cast's font list takes it in, and a number handed out after that list
 * is written is missing from it.
 */
#include "movie/fonts/font_map.h"

#include <algorithm>
#include <set>

#include "graphics/color/color_table.h"
#include "graphics/fonts/font_cache.h"
#include "platform/text/encoding.h"
#include "platform/text/text.h"

namespace ruvi {
namespace {

constexpr int16_t kNumberWithoutMap = 1;
// These bits are stored where they are.
constexpr uint32_t kSharedFaceBits =
    kFaceBold | kFaceItalic | kFaceUnderline | kFaceOutline | kFaceShadow | kFaceExtend;
// Condense has its own bit in the file, so it stays out of kSharedFaceBits and is translated in
// both directions. Other face bits are dropped.
constexpr uint8_t kStoredCondense = 0x20;

// Text in no named font is stored in the default font, which every reader takes for its own default: the family that
// stands for it here is this machine's choice, and a field stored under it would name that family from then on.
std::string storedName(std::string_view name) {
  if (name.empty() || font_IsDefaultName(name)) return std::string(kDefaultFontName);
  // Lookups cut the name in the same way, so a name that is too long finds its entry again instead
  // of being added at each call.
  return std::string(txt_Truncate(name, kMaxFontNameLength));
}

// One above the largest number is free without a search: 3 and 10 give 11. An empty map gives
// -32767.
std::optional<int16_t> unusedNumber(const FontMap& map) {
  std::set<int16_t> used;
  for (const FontMapEntry& entry : map.entries) used.insert(entry.number);
  const int16_t largest = used.empty() ? INT16_MIN : *used.rbegin();
  if (largest < INT16_MAX) return largest + 1;
  // With all 65536 values taken, the search below would never end.
  if (used.size() > UINT16_MAX) return std::nullopt;
  // Reached only when 32767 is in use, so there is a first entry. The increment wraps from 32767
  // to -32768, so a free number is found wherever it lies: 5, 6 and 32767 give 7.
  int16_t number = map.entries.front().number;
  while (used.contains(number)) ++number;
  return number;
}

void mapChars(const FontSubstitute& font, std::span<char> chars) {
  if (font.charTable) font_ApplyCharTable(*font.charTable, chars);
}

}  // namespace

// Braced initializers are evaluated in order, so they must keep the order of the bytes: 4 + 2 + 2
// + 2 + 1, a skipped byte, then 2 and 6 make the 20 of kSize. Input that is too short is not
// reported here; the caller has to ask the reader.
StoredStyleRun readStyleRun(ByteReader& in) {
  StoredStyleRun run{.start = in.i32(), .lineHeight = in.i16(), .ascent = in.i16(), .font = in.i16(), .face = in.u8()};
  in.skip(1);
  run.size = in.i16();
  for (uint16_t* component : {&run.red, &run.green, &run.blue}) *component = in.u16();
  return run;
}

void fld_WriteStyleRun(ByteWriter& out, const StoredStyleRun& run) {
  out.i32(run.start);
  for (const int16_t word : {run.lineHeight, run.ascent, run.font}) out.i16(word);
  out.u8(run.face);
  out.zeros(1);
  out.i16(run.size);
  for (const uint16_t component : {run.red, run.green, run.blue}) out.u16(component);
}

// The first entry with the number wins. The fonts that font_ReadFmapChunk implies for older
// products come after the stored ones, so a stored font 3 hides the implied Geneva. The reference
// may dangle once an entry is added.
const FontSubstitute& font_NameOfNumber(const FontMap& map, int16_t number) {
  static const FontSubstitute unknown{std::string(kDefaultFontName)};
  const auto entry = std::ranges::find(map.entries, number, &FontMapEntry::number);
  return entry == map.entries.end() ? unknown : *entry;
}

const FontMapEntry* font_FindByName(const FontMap& map, std::string_view name) {
  const std::string wanted = storedName(name);
  for (const FontMapEntry& entry : map.entries) {
    if (entry.native && txt_EqualNoCase(entry.name, wanted)) return &entry;
  }
  return nullptr;
}

// The new entry is native, so the next lookup finds it. The pointer holds only until another font
// is added, as the vector may then move its entries.
const FontMapEntry* font_AddName(FontMap& map, std::string_view name) {
  if (const FontMapEntry* entry = font_FindByName(map, name)) return entry;
  const std::optional<int16_t> number = unusedNumber(map);
  if (!number) return nullptr;
  FontMapEntry& entry = map.entries.emplace_back(FontMapEntry{{storedName(name)}, *number, true, true});
  if (!map.storedPlatform.empty()) {
    entry.sizes = font_Substitute(map.substitutions.get(), map.storedPlatform, entry.name).sizes;
  }
  return &entry;
}

std::optional<int16_t> font_NumberOfName(FontMap& map, std::string_view name, std::span<char> chars) {
  // The map stays empty here, and the characters are left as they are.
  if (map.entries.empty()) return kNumberWithoutMap;
  const FontMapEntry* entry = font_AddName(map, name);
  if (!entry) return std::nullopt;
  mapChars(*entry, chars);
  return entry->number;
}

TextStyle font_StyleFromRecord(const FontMap& map, const StoredStyleRun& run, std::span<char> chars) {
  const FontSubstitute& font = font_NameOfNumber(map, run.font);
  mapChars(font, chars);
  // A stored size of 0 means the default size, which then goes through the size map like any
  // other. Colour components keep their high byte: FFFF becomes 255.
  return {.fontName = font.name,
          .size = font.mapSize(run.size ? run.size : kDefaultFontSize),
          .lineHeight = run.lineHeight,
          .ascent = run.ascent,
          .color = ColorRecord::fromRgb(run.red >> 8, run.green >> 8, run.blue >> 8),
          .face = (run.face & kSharedFaceBits) | (run.face & kStoredCondense ? kFaceCondense : 0u)};
}

// A font of this platform whose sizes the substitution map changes has them changed each time the text is read, so a
// size is stored as it reads back to: stored as shown, 12 shown at 14 by "12=>14 14=>18" would read back at 18.
std::optional<StoredStyleRun> font_StyleToRecord(FontMap& map, const TextStyle& style) {
  // Has to come first, as both the stored number and the size conversion are taken from the entry.
  const FontMapEntry* entry = font_AddName(map, style.fontName);
  if (!entry) return std::nullopt;
  const uint32_t face = (style.face & kSharedFaceBits) | (style.face & kFaceCondense ? kStoredCondense : 0);
  return StoredStyleRun{.lineHeight = static_cast<int16_t>(style.lineHeight),
                        .ascent = static_cast<int16_t>(style.ascent),
                        .font = entry->number,
                        .face = static_cast<uint8_t>(face),
                        .size = static_cast<int16_t>(entry->unmapSize(style.size)),
                        .red = widenComponent(style.color.red),
                        .green = widenComponent(style.color.green),
                        .blue = widenComponent(style.color.blue)};
}

std::string font_MapCharsToUtf8(const FontMap& map, int16_t number, std::string chars) {
  // The table works on single bytes of the old encoding, so it must be applied before the
  // conversion to UTF-8 can turn one character into several bytes.
  mapChars(font_NameOfNumber(map, number), chars);
  return txt_SystemToUtf8(chars);
}

}  // namespace ruvi
