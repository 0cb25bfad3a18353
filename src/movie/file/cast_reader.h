// Reading a cast from its file, and what loading a movie has in common with that.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "movie/file/stored_forms.h"
#include "movie/records/cast_lib_record.h"
#include "movie/records/player_error.h"

namespace ruvi {

void reportFileError(PlayerRecord& player, PlayerError code, const PathRef& path);
void reportFileStatus(PlayerRecord& player, ChunkFileStatus status, const PathRef& path);

// Opens a movie or cast file and reads its configuration, once everything but its media has arrived. `download`
// carries a network file from one attempt to the next. Failures are reported.
LoadResult openMovieFile(PlayerRecord& player, const PathRef& path, bool readOnly, Ref<FileAccess>& download,
                         ChunkFileRef& file, MovieConfig& config);

// Fills `out` from a chunk, and leaves it alone when the chunk is absent. False when it is damaged.
template <class T>
bool readOptionalChunk(ChunkFile& file, FourCC code, int32_t owner, std::optional<T> (*parse)(ByteSpan), T& out) {
  const ChunkIndex chunk = rif_FindChildChunk(file, code, owner);
  if (chunk == kNoChunk) return true;
  const Ref<MemHandle> data = rif_ReadChunk(file, chunk);
  std::optional<T> parsed = data ? parse(data->bytes()) : std::nullopt;
  if (parsed) out = std::move(*parsed);
  return parsed.has_value();
}

// Text that a file of that configuration stores, as UTF-8.
std::string storedTextToUtf8(const MovieConfig& config, std::string_view text);
// The external cast that a movie or the cast `from` names by that path, with a reference; it may not be loaded yet.
CastLibRecord* castOfStoredPath(MovieRecord& movie, const CastLibRecord* from, std::string_view storedPath);
std::string castNameOfFile(const PathRef& path);

// Reads the fonts, references and members of a cast whose file is open.
bool readCast(MovieRecord& movie, CastLibRecord& cast);
ChunkIndex findScriptContextChunk(const CastLibRecord& cast);

}  // namespace ruvi
