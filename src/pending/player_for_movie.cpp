#include "movie/upcalls.h"
#include "pending/pending.h"
#include "player/core/lifecycle_steps.h"

namespace ruvi {

#define WEAK [[gnu::weak]]

// Of the player.
WEAK void plr_StopMovieSounds(MovieRecord&) { pending(); }

// Of the host.

}  // namespace ruvi
