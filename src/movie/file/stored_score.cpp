/*
 * Moves score data between a movie's stage, the score chunk of its file, and a film loop blob that
 * carries a score as media. Chunk and blob both go through readScoreData and writeScoreData, with
 * the same arguments. New data is read completely before the stage is touched, so unreadable input
 * leaves the current score in place. The movie's stage is used without a null test.
 */
#include "movie/file/stored_score.h"

#include "movie/member/media_blob.h"
#include "movie/member/member_store.h"
#include "movie/member/type_services.h"
#include "movie/movie_settings.h"
#include "movie/records/player_record.h"
#include "movie/upcalls.h"
#include "stage/stage_context.h"

namespace ruvi {
namespace {

constexpr FourCC kFilmLoopScoreChunk = fourCC("SCKQ");

Ref<ScoreData> readScoreData(MovieRecord& movie, const Ref<MemHandle>& chunk) {
  return score_LoadChunk(*readerOver(chunk), static_cast<uint32_t>(chunk->size()), movie, false, nullptr);
}

std::optional<Bytes> writeScoreData(MovieRecord& movie, const ScoreData& data) {
  return captureStream([&](BufStream& out) { return score_WriteChunk(data, &out, movie, false, nullptr).has_value(); });
}

// A stage without a score, or a score without data, counts as an empty score, so that saving still
// has something to write.
Ref<ScoreData> currentScoreData(const MovieRecord& movie) {
  const Ref<ScoreRecord>& score = movie.stage->score;
  return score && score->data ? score->data : score_NewEmptyData();
}

}  // namespace

bool attachStoredScore(MovieRecord& movie, const Ref<MemHandle>& chunk) {
  const Ref<ScoreData> data = chunk ? readScoreData(movie, chunk) : score_NewEmptyData();
  return data && stage_AttachScore(*movie.stage, data, mov_GetScoreSetting(movie), true);
}

void detachScore(MovieRecord& movie) {
  if (!movie.stage->scoreAttached) return;
  stage_ClearForReload(*movie.stage);
  stage_AttachScore(*movie.stage, nullptr, mov_GetScoreSetting(movie), false);
}

std::optional<Bytes> storedScoreOf(MovieRecord& movie) { return writeScoreData(movie, *currentScoreData(movie)); }

// Loads the whole score to reach the frame count in its header. The chunk must not be null; one
// that cannot be read counts as 0 frames.
int32_t countStoredFrames(MovieRecord& movie, const Ref<MemHandle>& chunk) {
  const Ref<ScoreData> data = readScoreData(movie, chunk);
  return data ? data->frames.header.frameCount : 0;
}

Ref<MemHandle> mov_ScoreToFilmLoopBlob(MovieRecord& movie, const ScoreData& data, const GfxRect& rect) {
  std::optional<Bytes> score = writeScoreData(movie, data);
  if (!score) return nullptr;
  MemberRecord loop{.player = &playerOf(movie), .type = MemberType::FilmLoop};
  mbr_SetFilmLoopFrame(loop, rect);
  return writeMediaBlob(movie.stage, loop, {.chunks = {{kFilmLoopScoreChunk, std::move(*score)}}});
}

Ref<ScoreData> mov_ReadFilmLoopBlob(MovieRecord& movie, const Ref<MemHandle>& handle) {
  MemberRecord loop{.player = &playerOf(movie)};
  std::optional<MediaBlob> blob = handle ? mbr_ReadMediaBlob(*movie.stage, loop, handle) : std::nullopt;
  const bool isFilmLoop = blob && loop.type == MemberType::FilmLoop && !blob->chunks.empty();
  // The temporary record may hold type data by now, even if the blob is turned down, so it is
  // released on every path. The type is tested before that.
  mbr_ReleaseTypeData(movie.stage, loop, false);
  return isFilmLoop ? readScoreData(movie, makeRef<MemHandle>(std::move(blob->chunks[0].data))) : nullptr;
}

Ref<MemHandle> mov_GetScoreMedia(MovieRecord& movie) {
  const GfxRect stage = mov_GetStageRect(movie);
  // The rect is moved to the origin: a 640 by 480 stage placed at 100, 50 gives a loop from 0, 0
  // to 640, 480.
  return mov_ScoreToFilmLoopBlob(movie, *currentScoreData(movie), {0, 0, stage.width(), stage.height()});
}

bool mov_SetScoreMedia(MovieRecord& movie, const Ref<MemHandle>& blob) {
  const Ref<ScoreData> data = mov_ReadFilmLoopBlob(movie, blob);
  const Ref<StageContext> stage = movie.stage;
  // Taken before the attach, which replaces the score. Without an old score it is 0, and there is
  // no frame to go back to.
  const int frame = stage->score ? score_GetCurrentFrame(*stage->score) : 0;
  if (!data || !stage_AttachScore(*stage, data, mov_GetScoreSetting(movie), true)) return false;
  if (frame > 0) score_GoToFrame(*stage->score, frame, Tracking::On);
  if (movie.context->movie.get() == &movie) mov_NotifyMovieChange(stage.get(), MovieChange::ScoreReplaced);
  return true;
}

}  // namespace ruvi
