/*
 * Leaves a channel's cursor as it is and only logs the call.
 */
#include "movie/upcalls.h"
#include "pending/pending.h"
#include "player/sprites/channel_cursors.h"

namespace ruvi {

void plr_SetChannelCursor(VmContext&, int, const ChannelCursor&) { pending(); }

}  // namespace ruvi
