/*
 * Goes from player to engine data to engine; each must be set.
 */
#include "movie/records/player_record.h"

#include "platform/engine/engine_record.h"

namespace ruvi {

const HostCallbacks& hostCallbacksOf(const PlayerRecord& player) { return player.engineData->engine->callbacks; }

}  // namespace ruvi
