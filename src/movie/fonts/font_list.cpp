// A cast's fonts as they were stored, before any substitution: in its Fmap chunk, and in the list that it keeps.
//
// The chunk, big-endian: u32 map size, u32 names size; the map (8 zero bytes, i32 count, i32 capacity, 12 zero bytes,
// then for each font u32 name offset, i16 platform code, i16 number); the names (8 zero bytes, their size twice, 2 zero
// bytes, then for each font i32 length and the name, padded to a multiple of 4).
//
// The list: i32 count, then for each font i16 number, and its platform and its name, each behind a length byte.
#include "movie/file/stored_forms.h"
#include "movie/file/stored_texts.h"
#include "movie/fonts/font_map.h"
#include "movie/media/field_data.h"
#include "movie/records/player_record.h"
#include "platform/system/system_info.h"
#include "platform/text/encoding.h"
#include "platform/text/text.h"

namespace ruvi {
namespace {

constexpr uint32_t kEntrySize = 8;
constexpr uint32_t kMapHeaderSize = 28;
constexpr uint32_t kNamesHeaderSize = 18;
constexpr int16_t kMacCode = 1;
constexpr int16_t kWinCode = 2;
constexpr int32_t kProductWithoutImpliedFonts = 0x700;

struct ListedFont {
  int16_t number;
  std::string platform;
  std::string name;
};
using FontList = std::vector<ListedFont>;

constexpr std::pair<int16_t, std::string_view> kImpliedMacFonts[] = {
    {0, "Chicago"}, {1, "Geneva"}, {3, "Geneva"}, {4, "Monaco"}};

std::string platformOfCode(int16_t code) {
  return code == kMacCode   ? std::string(kMacPlatform)
         : code == kWinCode ? std::string(kWinPlatform)
                            : shell_GetSystemName();
}

int16_t codeOfPlatform(std::string_view platform) {
  return txt_EqualNoCase(platform, kWinPlatform) ? kWinCode : kMacCode;
}

// A platform without a code of its own stores its fonts under the code of Mac, so it reads fonts of that code as its
// own; otherwise every save would add the fonts of its fields once more.
bool isNative(std::string_view platform) {
  const std::string here = shell_GetSystemName();
  return txt_EqualNoCase(platform, here) ||
         (txt_EqualNoCase(platform, kMacPlatform) && codeOfPlatform(here) == kMacCode);
}

std::optional<FontList> parseChunk(ByteSpan chunk) {
  ByteReader in(chunk);
  const uint32_t mapSize = in.u32();
  const uint32_t namesSize = in.u32();
  ByteReader map = in.sub(mapSize);
  ByteReader names = in.sub(namesSize);
  map.skip(8);
  const int32_t count = map.i32();
  const int32_t capacity = map.i32();
  map.skip(12);
  if (!in.ok() || !in.atEnd() || count <= 0 || capacity < count) return std::nullopt;
  if (mapSize != uint64_t{kEntrySize} * capacity + kMapHeaderSize) return std::nullopt;

  FontList fonts;
  for (int32_t i = 0; i < count; ++i) {
    names.seek(map.u32());
    const int16_t code = map.i16();
    const ListedFont& font = fonts.emplace_back(ListedFont{map.i16(), platformOfCode(code), names.text(names.u32())});
    if (font.name.empty() || font.name.size() > kMaxFontNameLength) return std::nullopt;
  }
  return fonts;
}

Bytes buildChunk(const FontList& fonts) {
  ByteWriter entries;
  ByteWriter names;
  for (const ListedFont& font : fonts) {
    entries.u32(kNamesHeaderSize + names.size());
    entries.i16(codeOfPlatform(font.platform));
    entries.i16(font.number);
    names.u32(font.name.size());
    names.text(font.name);
    names.alignTo(4);
  }
  const uint32_t count = fonts.size();
  const uint32_t namesSize = kNamesHeaderSize + names.size();
  ByteWriter out;
  for (const uint32_t word : {kMapHeaderSize + count * kEntrySize, namesSize, 0u, 0u, count, count, 0u, 0u, 0u}) {
    out.u32(word);
  }
  out.bytes(entries.data());
  for (const uint32_t word : {0u, 0u, namesSize, namesSize}) out.u32(word);
  out.zeros(2);
  out.bytes(names.data());
  return out.take();
}

Ref<MemHandle> packList(const FontList& fonts) {
  ByteWriter out;
  out.u32(fonts.size());
  for (const ListedFont& font : fonts) {
    out.i16(font.number);
    for (const std::string& text : {font.platform, font.name}) {
      out.u8(text.size());
      out.text(text);
    }
  }
  return makeRef<MemHandle>(out.take());
}

FontList unpackList(const Ref<MemHandle>& list) {
  ByteReader in(list ? ByteSpan(list->bytes()) : ByteSpan());
  FontList fonts;
  for (uint32_t count = in.u32(); count > 0 && in.ok(); --count) {
    fonts.push_back({in.i16(), in.text(in.u8()), in.text(in.u8())});
  }
  return fonts;
}

// A font that the substitution map renames is another platform's, even when it was stored under the code that this
// platform reads as its own: text shown in the font it is renamed to is stored under that font's own name, as it is
// shown. Stored under the renamed font's number, it would be renamed and have its size mapped once more each time the
// movie is read, and so would text that was in the new font from the first.
FontMap buildMap(const FontList& fonts, std::shared_ptr<const FontSubstMap> movieMap) {
  FontMap map{.substitutions = std::move(movieMap),
              .storedPlatform = platformOfCode(codeOfPlatform(shell_GetSystemName()))};
  for (const auto& [number, platform, name] : fonts) {
    FontSubstitute font = font_Substitute(map.substitutions.get(), platform, name);
    const bool native = isNative(platform) && txt_EqualNoCase(font.name, name);
    map.entries.push_back({std::move(font), number, native});
  }
  return map;
}

// Brings the cast's list up to date with the fonts of its loaded fields, and with all that the map has gained.
FontList font_WriteFontList(CastLibRecord& cast, FontMap& map) {
  for (const auto& member : cast.members) {
    const FieldData* field = member->findData<FieldData>();
    if (!field || !field->text) continue;
    for (const TextStyle& style : field->text->styles) font_AddName(map, style.fontName);
  }
  FontList fonts = unpackList(cast.fontList);
  for (FontMapEntry& entry : map.entries) {
    if (std::exchange(entry.added, false)) fonts.push_back({entry.number, shell_GetSystemName(), entry.name});
  }
  cast.fontList = packList(fonts);
  return fonts;
}

}  // namespace

Ref<MemHandle> font_ReadFmapChunk(MovieContext& context, const ChunkFileRef& file, int32_t owner,
                                  int32_t productVersion) {
  const ChunkStream chunk = rif_OpenChildChunkStream(file, kFontMapChunk, owner);
  std::optional<FontList> fonts = FontList{};
  if (chunk.stream && chunk.length > 0) fonts = parseChunk(chunk.stream->readBytes(chunk.length).value_or(Bytes{}));
  if (!fonts) {
    err_SetPlayerError(context, PlayerError::DamagedData);
    return nullptr;
  }
  for (ListedFont& font : *fonts) {
    if (productVersion >= kProductWithUtf8 || txt_IsValidUtf8(font.name)) continue;
    font.name = txt_Truncate(txt_SystemToUtf8(font.name), kMaxFontNameLength);
  }
  if (productVersion < kProductWithoutImpliedFonts) {
    for (const auto& [number, name] : kImpliedMacFonts) {
      fonts->push_back({number, std::string(kMacPlatform), std::string(name)});
    }
  }
  return packList(*fonts);
}

bool font_ReadFontList(MovieRecord& movie, const CastLibRecord& cast, std::shared_ptr<FontMap>& map) {
  map = std::make_shared<FontMap>(buildMap(unpackList(cast.fontList), movie.fontSubstMap));
  return true;
}

bool font_WriteFmapChunk(CastLibRecord& cast, BufStream& stream, FontMap* map, uint32_t& length) {
  FontMap temporary = map ? FontMap{} : buildMap(unpackList(cast.fontList), nullptr);
  const FontList fonts = font_WriteFontList(cast, map ? *map : temporary);
  const Bytes chunk = fonts.empty() ? Bytes{} : buildChunk(fonts);
  length = static_cast<uint32_t>(chunk.size());
  if (chunk.empty() || stream.write(chunk)) return true;
  err_SetPlayerError(*cast.player, PlayerError::OutOfMemory);
  return false;
}

}  // namespace ruvi
