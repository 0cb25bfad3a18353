// A film loop's score names cast libraries by the numbers of the cast that it is stored in. These translate between
// those numbers and the positions of the movie that plays or makes the loop.
#pragma once

#include "movie/cast/cast_numbers.h"
#include "stage/score/score.h"

namespace ruvi {

// Translates the current frame of a score that has a film-loop source.
void score_MapFrameCastLibs(ScoreRecord& score);
// Rewrites all frames and behaviours.
void score_TranslateCastLibs(ScoreData& data, const CastLibNumberMap& map);
// Enters every castLib number that the score uses in the cast's own list.
void score_RegisterCastLibsUsed(const ScoreData& data, CastLibRecord& cast);

}  // namespace ruvi
