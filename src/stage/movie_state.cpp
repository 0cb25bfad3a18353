/*
 * Keeps a movie's started flag with its latch value, and finds the palette for the current frame.
 * Palette candidates are tried in turn until one proves usable.
 */
#include "stage/movie_state.h"

#include "graphics/color/builtin_palettes.h"
#include "movie/cast/cast_table.h"
#include "stage/stage_context.h"

namespace ruvi {

void plr_SetMovieLatch(MovieRecord& movie, bool started) {
  movie.started = started;
  // A movie started anew thus begins at 0, while starting one that already runs keeps its value.
  if (!started) movie.latchValue = 0;
}

bool plr_GetMovieLatch(const MovieRecord& movie) { return movie.started; }

void plr_SetMovieLatchValue(MovieRecord& movie, uint8_t value) {
  // Values for a movie that is not started are dropped, so the pending test needs no look at the
  // flag.
  if (movie.started) movie.latchValue = value;
}

bool plr_IsLatchPending(const MovieRecord& movie) { return movie.latchValue != 0 && !movie.stage->paused; }

bool plr_IsPaletteRef(const MovieRecord& movie, MovieMemberRef ref) {
  if (ref.isBuiltIn()) return true;
  const MemberRecord* member = mov_GetMember(movie, ref);
  return member && member->type == MemberType::Palette;
}

MovieMemberRef plr_GetMovieSettingPair(const MovieRecord& movie) {
  const MovieConfig& config = movie.config;
  if (config.defaultPaletteMember > 0) return {config.defaultPaletteCastLib, config.defaultPaletteMember};
  // Numbers from 0 down mean built-in palettes, shifted by one: 0 becomes member -1, and -1
  // becomes -2.
  return {kBuiltInCastLib, static_cast<int16_t>(config.defaultPaletteMember - 1)};
}

PlayerMemberRef plr_GetFramePalette(const MovieRecord& movie) {
  const ScoreRecord* score = movie.stage->score.get();
  for (const MovieMemberRef ref :
       {score ? score_GetPalette(*score) : MovieMemberRef{}, plr_GetMovieSettingPair(movie)}) {
    if (plr_IsPaletteRef(movie, ref)) return plr_CastLibPosToId(movie, ref);
  }
  return {kBuiltInCastLib, kSystemPalette};
}

}  // namespace ruvi
