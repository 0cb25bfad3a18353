// The members that play a score of their own inside a sprite: film loops and linked movies.
#pragma once

#include <memory>

#include "movie/media/timed_media.h"
#include "stage/score/score_data.h"

namespace ruvi {

// The type data of both.
struct NestedMediaData : TimedData {
  // Of a loaded film loop, with the stored castLib numbers of its cast. Never changed in place, so it may be shared.
  Ref<ScoreData> score;
  // Of a movie member that is loaded or loading; null when it has no file.
  std::shared_ptr<MovieRecord> linkedMovie;
  bool askingDependents = false;  // a loop may contain itself
};

}  // namespace ruvi
