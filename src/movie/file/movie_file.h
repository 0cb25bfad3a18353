// Loading, closing and saving movies, and finding the files that they name.
#pragma once

#include <cstdint>

#include "movie/records/cast_lib_record.h"
#include "movie/records/movie_record.h"
#include "platform/files/file_kind.h"

namespace ruvi {

// Replaces the stage's movie. A load that answers StillStreaming goes on where it was at the next call. A file that
// cannot be opened leaves the old movie as it was; a later failure leaves an empty record. `arriving`, when given, is
// the file of a server address as it already comes, read in place of asking the server again.
LoadResult mov_LoadMovie(StageContext& stage, const PathRef& path, int32_t openMode, uint32_t flags,
                         Ref<FileAccess> arriving = nullptr);
// Replaces the movie by one with a default cast and an empty score.
bool mov_NewEmptyMovie(MovieRecord& movie);
// `env` stands in for a script environment that was already taken from the record.
void mov_CloseMovie(MovieRecord& movie, MovieScriptEnv* env = nullptr);

// Writes the movie with its internal casts or, given `cast`, one cast: to `path`, or else to its own file. Saved
// elsewhere, a movie or an external cast belongs to the new file; an internal cast is only copied out.
bool mov_SaveMovieFile(MovieRecord& movie, CastLibRecord* cast, const PathRef* path);
// With `saveCasts`, also writes the external casts that changed.
bool mov_SaveMovie(MovieRecord& movie, const PathRef* path, bool saveCasts);

// What can be told of a movie file without loading it.
struct MovieFileSummary {
  MovieConfig config;
  MovieInfoList info;
  int32_t frameCount = 0;
};
std::optional<MovieFileSummary> mov_ReadFileSummary(MovieRecord& movie, const PathRef& path);

PathRef pathOfStoredText(const MovieConfig& config, std::string_view text);
// Relative to the folder of the file `owner` when it lies beneath that, so that the two can move together.
std::string storedPathText(const PathRef& path, const PathRef& owner);
// Empty when the file has none.
PathRef searchBaseOf(const MovieInfoList& info, const MovieConfig& config);

struct LocateOptions {
  bool prompt = false;
  bool reportNotFound = false;
  bool useSearchBase = true;
};
// Turns a stored path into a file that exists here, starting from the folder of the external cast or of the movie.
bool mov_LocateFile(MovieRecord& movie, const CastLibRecord* cast, PathRef& path, FileKind kind, LocateOptions options);
// Where mov_LocateFile looks for a stored path first: from the folder of the external cast or of the movie.
PathRef mov_FirstPlaceOf(const MovieRecord& movie, const CastLibRecord* cast, const PathRef& path);

}  // namespace ruvi
