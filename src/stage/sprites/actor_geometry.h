// Where an actor's sprite lies for it. A sprite with filters is drawn into an image of its own, so its actor sees all
// coordinates from that image's corner.
#pragma once

#include "interfaces/module/sprite_actor.h"
#include "stage/movie_state.h"
#include "stage/stage_context.h"

namespace ruvi {

inline bool isDrawnThroughImage(const SpriteRecord& sprite) { return sprite.filterCount > 0 && sprite.filterCache; }

inline GfxPoint actorOrigin(const SpriteRecord& sprite) {
  return isDrawnThroughImage(sprite) ? sprite.drawnRect.topLeft() : GfxPoint{};
}

inline ActorContext actorContext(const SpriteRecord& sprite) {
  return {.moviePlaying = sprite.stage->movie && plr_GetMovieLatch(*sprite.stage->movie)};
}

}  // namespace ruvi
