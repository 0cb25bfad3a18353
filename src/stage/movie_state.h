// What a stage asks its movie: whether it is playing, and which palette is in effect.
#pragma once

#include "interfaces/member_refs.h"

namespace ruvi {

struct MovieRecord;

// A movie is started from when it first stands on a frame until it runs off its end or is left; it plays while it
// also has a latch value and its stage is not halted.
void plr_SetMovieLatch(MovieRecord& movie, bool started);
bool plr_GetMovieLatch(const MovieRecord& movie);
void plr_SetMovieLatchValue(MovieRecord& movie, uint8_t value);
bool plr_IsLatchPending(const MovieRecord& movie);

// A built-in palette, or a palette member.
bool plr_IsPaletteRef(const MovieRecord& movie, MovieMemberRef ref);
// The movie's default palette.
MovieMemberRef plr_GetMovieSettingPair(const MovieRecord& movie);
// The score's palette, else the movie's default one, else the system's.
PlayerMemberRef plr_GetFramePalette(const MovieRecord& movie);

}  // namespace ruvi
