/*
 * Picks the font, sizes and character table that stand in for a font of another platform, and
 * recodes text in place through such tables. font_Substitute ranks the entries of the movie's map
 * and the built-in one together, while the font_Map functions need only a table for a pair of
 * platform names. A movie's map is parsed from its stored chunk or from a given text and hangs on
 * the movie record, from which its text can be written back to a stream.
 */
#include "movie/fonts/subst_map.h"

#include "graphics/fonts/font_cache.h"
#include "movie/file/stored_forms.h"
#include "movie/file/stored_texts.h"
#include "movie/records/player_record.h"
#include "platform/resources/resources.h"
#include "platform/system/system_info.h"
#include "platform/text/encoding.h"
#include "platform/text/text.h"

namespace ruvi {
namespace {

// Parsed on the first call and kept for the rest of the run, so pointers to its entries stay
// valid.
const FontSubstMap& builtInMap() {
  static const FontSubstMap map = font_ParseSubstMap(std::string(res_File("font_map.txt")));
  return map;
}

// How well an entry serves a font, from worst to best.
enum class Match { None, NotInstalled, Default, Installed };

// An entry for the very font whose target is missing ranks below a default entry, because a
// default entry counts only when its target is installed.
Match matchOf(const FontSubstEntry& entry, std::string_view platform, std::string_view name) {
  if (!txt_EqualNoCase(entry.fromPlatform, platform)) return Match::None;
  const bool installed = font_IsInstalledName(entry.toFont);
  if (txt_EqualNoCase(entry.fromFont, name)) return installed ? Match::Installed : Match::NotInstalled;
  return installed && font_IsDefaultName(entry.fromFont) ? Match::Default : Match::None;
}

// The fallback is made for each table, so a movie map without this pair of platforms still gets
// the built-in table. Null when neither map has it.
std::shared_ptr<CharMapTable> findTable(const FontSubstMap* movieMap, std::string_view from, std::string_view to) {
  const auto table = movieMap ? font_FindCharTable(*movieMap, from, to) : nullptr;
  return table ? table : font_FindCharTable(builtInMap(), from, to);
}

// The upper half of a double-byte code page holds no characters of its own.
constexpr bool isDoubleByte(CodePage page) { return page == 932 || page == 936 || page == 949 || page == 950; }

template <class Char>
bool applyTable(const CharMapTable* table, std::span<Char> text) {
  // On a double-byte system the text stays as it is, yet the answer still tells whether a table
  // was found.
  if (!table || isDoubleByte(txt_GetSystemCodePage())) return table != nullptr;
  for (Char& c : text) {
    // Where char is signed, byte 0x8A would be -118 and miss the range; made unsigned it is 138
    // and reads map[10]. Wide characters above 255 pass unchanged.
    const int code = static_cast<std::make_unsigned_t<Char>>(c);
    if (code >= CharMapTable::kFirst && code <= CharMapTable::kLast) c = table->map[code - CharMapTable::kFirst];
  }
  return true;
}

}  // namespace

int32_t FontSubstitute::mapSize(int32_t size) const {
  const auto pair = std::ranges::find(sizes, size, &SizePair::from);
  return pair == sizes.end() ? size : pair->to;
}

// With the pair 12=>14, 14 goes back to 12; a size that no pair makes is returned as it is.
int32_t FontSubstitute::unmapSize(int32_t size) const {
  const auto pair = std::ranges::find(sizes, size, &SizePair::to);
  return pair == sizes.end() ? size : pair->from;
}

FontSubstitute font_Substitute(const FontSubstMap* movieMap, std::string_view platform, std::string_view name) {
  const FontSubstEntry* taken = nullptr;
  Match best = Match::None;
  for (const FontSubstMap* map : {movieMap, &builtInMap()}) {
    if (!map) continue;
    for (const FontSubstEntry& entry : map->entries) {
      const Match match = matchOf(entry, platform, name);
      // Only a strictly better match replaces the one held, so on a tie the movie's map wins over
      // the built-in one, and an earlier entry over a later one.
      if (match <= best) continue;
      best = match;
      taken = &entry;
    }
  }

  FontSubstitute result{std::string(name)};
  // A default entry leaves an installed font its name, while an entry for the font itself renames
  // it in any case.
  if (taken && (best != Match::Default || !font_IsInstalledName(name))) result.name = taken->toFont;
  if (best > Match::NotInstalled) result.sizes = taken->sizes;
  // `taken` is null only when nothing matched, and then the first test already holds, so it is not
  // read.
  if (best <= Match::NotInstalled || taken->mapChars) {
    result.charTable = findTable(movieMap, platform, shell_GetSystemName());
  }
  return result;
}

std::shared_ptr<CharMapTable> font_FindCharTable(const FontSubstMap& map, std::string_view from, std::string_view to) {
  for (const auto& table : map.tables) {
    if (table->fromPlatform == from && table->toPlatform == to) return table;
  }
  return nullptr;
}

void font_ApplyCharTable(const CharMapTable& table, std::span<char> text) { applyTable(&table, text); }
void font_ApplyWideCharTable(const CharMapTable& table, std::span<char16_t> text) { applyTable(&table, text); }

bool font_MapCharsFromMac(const FontSubstMap* movieMap, std::span<char> text) {
  return applyTable(findTable(movieMap, kMacPlatform, shell_GetSystemName()).get(), text);
}

// The way back uses a table of its own, found with the names swapped, and not the inverse of the
// other.
void font_MapCharsToMac(const FontSubstMap* movieMap, std::span<char> text) {
  applyTable(findTable(movieMap, shell_GetSystemName(), kMacPlatform).get(), text);
}

bool font_MapWideCharsFromMac(const FontSubstMap* movieMap, std::span<char16_t> text) {
  return applyTable(findTable(movieMap, kMacPlatform, shell_GetSystemName()).get(), text);
}

void font_MapWideCharsToMac(const FontSubstMap* movieMap, std::span<char16_t> text) {
  applyTable(findTable(movieMap, shell_GetSystemName(), kMacPlatform).get(), text);
}

bool font_MapWideCharsFromWin(const FontSubstMap* movieMap, std::span<char16_t> text) {
  return applyTable(findTable(movieMap, kWinPlatform, shell_GetSystemName()).get(), text);
}

void font_MapWideCharsToWin(const FontSubstMap* movieMap, std::span<char16_t> text) {
  applyTable(findTable(movieMap, shell_GetSystemName(), kWinPlatform).get(), text);
}

void font_SetSubstMapText(MovieRecord& movie, std::string text) {
  movie.fontSubstMap = std::make_shared<FontSubstMap>(font_ParseSubstMap(std::move(text)));
}

bool font_LoadSubstMaps(MovieRecord& movie) {
  movie.fontSubstMap = nullptr;
  if (!movie.file.file) return true;
  const ChunkStream chunk = rif_OpenChildChunkStream(movie.file, kFontSubstChunk, kFileOwner);
  // A chunk still on its way answers false without an error, unlike a failed read. Otherwise the
  // movie simply has no map of its own.
  if (!chunk.stream) return chunk.status != ChunkFileStatus::StillArriving;
  const std::optional<Bytes> text = chunk.stream->readBytes(chunk.length);
  if (text) font_SetSubstMapText(movie, std::string(asText(*text)));
  if (!text) err_SetPlayerError(*movie.context, PlayerError::ReadFailed);
  return text.has_value();
}

// A null stream asks for the length alone, which is set before anything is written.
bool font_GetSubstMapText(MovieRecord& movie, BufStream* stream, uint32_t& length) {
  const std::string_view text = movie.fontSubstMap ? movie.fontSubstMap->text : std::string_view();
  length = static_cast<uint32_t>(text.size());
  if (!stream || text.empty() || stream->write(asBytes(text))) return true;
  err_SetPlayerError(*movie.context, PlayerError::StreamFailed);
  return false;
}

}  // namespace ruvi
