// The movie's score, as its file stores it.
#pragma once

#include <optional>

#include "movie/records/movie_record.h"

namespace ruvi {

// Gives the movie's stage the score of that chunk or, without one, an empty score.
bool attachStoredScore(MovieRecord& movie, const Ref<MemHandle>& chunk);
// Ends the sprites, and leaves the stage without a score.
void detachScore(MovieRecord& movie);
std::optional<Bytes> storedScoreOf(MovieRecord& movie);
int32_t countStoredFrames(MovieRecord& movie, const Ref<MemHandle>& chunk);

}  // namespace ruvi
