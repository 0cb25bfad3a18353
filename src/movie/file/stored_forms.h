// The chunks that describe a movie's structure, as they are stored (docs/movie-format.md).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "movie/records/member_record.h"
#include "movie/records/movie_record.h"
#include "platform/base/four_cc.h"

namespace ruvi {

constexpr FourCC kConfigChunk = fourCC("VTCF");
constexpr FourCC kOldConfigChunk = fourCC("KQCF");
constexpr FourCC kFileInfoChunk = fourCC("KQFI");
constexpr FourCC kCastListChunk = fourCC("KQCL");
constexpr FourCC kLoadListChunk = fourCC("KQLO");
constexpr FourCC kTilesChunk = fourCC("KQTL");
constexpr FourCC kPlixListChunk = fourCC("PLXl");
constexpr FourCC kScoreChunk = fourCC("KQSC");
constexpr FourCC kLabelsChunk = fourCC("KQLB");
constexpr FourCC kChannelNamesChunk = fourCC("Chan");
constexpr FourCC kFontSubstChunk = fourCC("FXmp");
constexpr FourCC kMemberTableChunk = fourCC("KQMT");
constexpr FourCC kCastRefsChunk = fourCC("KQRF");
constexpr FourCC kFontMapChunk = fourCC("Fmap");
// This code and the next differ only in the case of their last letter, so they must be compared
// with case.
constexpr FourCC kScriptContextChunk = fourCC("LctX");
constexpr FourCC kOldScriptContextChunk = fourCC("Lctx");
constexpr FourCC kMemberChunk = fourCC("KQMB");

// An internal cast by its owner id, or an external one by its path.
struct StoredCastRef {
  // Zero, the default, stands for a cast without an owner id; several entries of a cast list may
  // have it.
  int32_t ownerId = 0;
  std::string path;
};

struct StoredCastEntry {
  StoredCastRef cast;
  int32_t loadMode = kLoadWhenNeeded;
  std::string name;
};

struct StoredMemberSlot {
  // At least 1 in a stored table, and rising from slot to slot; gaps are allowed.
  int16_t number = 0;
  ChunkIndex chunk = kNoChunk;
};

struct StoredMember {
  MemberType type = MemberType::Empty;
  uint8_t purgePriority = 0;
  uint8_t linkPathStyle = 0;
  MemberInfo info;
  // Stored behind its own length and handed on as raw bytes, so readStoredMember does not notice
  // damage inside it.
  Bytes typeData;
};

using MovieTiles = std::array<MovieTile, kMovieTileCount>;

// A reader answers nothing for a chunk that is cut short or that breaks a rule of the format.
std::optional<MovieInfoList> readFileInfo(ByteSpan chunk);
Bytes writeFileInfo(const MovieInfoList& info);
std::optional<std::vector<StoredCastEntry>> readCastList(ByteSpan chunk);
// Writes what it is given: a list with two equal nonzero owner ids makes a chunk that readCastList
// refuses.
Bytes writeCastList(const std::vector<StoredCastEntry>& list);
// Unlike readCastList, this puts no rule on the owner ids; repeated ones reach the caller.
std::optional<std::vector<StoredCastRef>> readCastRefs(ByteSpan chunk);
Bytes writeCastRefs(const std::vector<StoredCastRef>& refs);
std::optional<std::vector<MovieMemberRef>> readLoadList(ByteSpan chunk);
Bytes writeLoadList(const std::vector<MovieMemberRef>& list);
std::optional<MovieTiles> readTiles(ByteSpan chunk);
Bytes writeTiles(const MovieTiles& tiles);
std::optional<std::vector<StoredMemberSlot>> readMemberTable(ByteSpan chunk);
// The caller must pass the slots sorted by number and without repeats. They are not sorted here,
// and readMemberTable refuses the chunk otherwise.
Bytes writeMemberTable(const std::vector<StoredMemberSlot>& table);
std::optional<StoredMember> readStoredMember(ByteSpan chunk);
// Takes any type and purge priority, even those that readStoredMember turns down.
Bytes writeStoredMember(const StoredMember& member);

}  // namespace ruvi
