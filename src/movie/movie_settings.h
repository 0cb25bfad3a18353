// Reading and changing a movie's configuration, and its score as media.
#pragma once

#include <cstdint>

#include "movie/records/movie_record.h"
#include "platform/base/mem_handle.h"

namespace ruvi {

struct ScoreData;

void mov_SetConfigDefaults(MovieRecord& movie);
void mov_SetDefaultPalette(MovieRecord& movie, MovieMemberRef palette);
inline int16_t mov_GetScoreSetting(const MovieRecord& movie) { return movie.config.scoreSetting; }
inline GfxRect mov_GetStageRect(const MovieRecord& movie) { return movie.config.stageRect; }
void mov_SetStageRect(MovieRecord& movie, const GfxRect& rect);
inline int16_t mov_GetColorDepth(const MovieRecord& movie) { return movie.config.colorDepth; }
inline bool mov_GetConfigMark(const MovieRecord& movie) { return movie.config.isProtected; }
int32_t mov_GetInternalCastLoadMode(const MovieRecord& movie);
// The list that a movie which stores none has: no texts, and of its flags only the current script execution style,
// so its editing shortcuts are off as a stored list with that bit clear has them.
void mov_NewInfoList(MovieRecord& movie);

// Score data as the media blob of a film loop of that rectangle, and back. Null on failure.
Ref<MemHandle> mov_ScoreToFilmLoopBlob(MovieRecord& movie, const ScoreData& data, const GfxRect& rect);
Ref<ScoreData> mov_ReadFilmLoopBlob(MovieRecord& movie, const Ref<MemHandle>& blob);
// The same for the score of the movie, the size of its stage.
Ref<MemHandle> mov_GetScoreMedia(MovieRecord& movie);
bool mov_SetScoreMedia(MovieRecord& movie, const Ref<MemHandle>& blob);

}  // namespace ruvi
